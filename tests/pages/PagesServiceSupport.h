#pragma once

#include "net/ServiceTestSupport.h"
#include "pages/PagesControls.h"
#include "service/CloudServices.h"
#include "service/MakerWebService.h"
#include "support/TempFolder.h"

#include <stdlib.h>

namespace pagestest {

// Once per test program: a runtime folder and a per-user folder of the tests' own (the service
// hosts are written there later), and the pages' classes for the skins.
inline void PreparePagesProgram() {
  static testing_support::TempFolder runtimeDir;
  setenv("XDG_RUNTIME_DIR", runtimeDir.str().c_str(), 1);
  service_test::UrlIniPath();
  RegisterPagesControls();
}

// Starts both fakes and points the client's service root and every cloud host at them, the
// cloud services taking their tokens from the maker.
inline bool StartFakeServices(standin::MakerWebService& maker, standin::CloudServices& cloud) {
  if (!maker.Start() || !cloud.Start()) return false;
  cloud.ServeTokensFrom(maker);
  auto settings = service_test::CloudHosts(cloud.BaseUrl());
  settings["api_domain"] = maker.Root();
  service_test::WriteSettings(settings);
  return true;
}

}  // namespace pagestest
