#pragma once

#include <memory>
#include <string>
#include <vector>

#include "standin/LocalServiceHost.h"

// The real engines behind the local service: speech synthesis, OCR and recognition, set up once
// for the program's life and handed to the host as its engine hooks.
namespace standin {

class LocalEngines {
 public:
  LocalEngines();
  ~LocalEngines();
  LocalEngines(const LocalEngines&) = delete;
  LocalEngines& operator=(const LocalEngines&) = delete;

  // The host's options with the engines, the voices they speak and the catalogue's samples.
  LocalServiceHost::Options HostOptions();
  // What could not be set up, for the program to print.
  const std::vector<std::string>& Notes() const { return _notes; }

 private:
  std::vector<std::string> _notes;
};

}  // namespace standin
