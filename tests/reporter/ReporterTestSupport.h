#pragma once

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace reporter_test {

using ZipEntries = std::vector<std::pair<std::string, std::string>>;

// Names and contents of the entries of an archive held in memory, in order; empty when the
// bytes are no archive.
inline ZipEntries ReadZipEntries(const std::string& bytes) {
  ZipEntries entries;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (archive == nullptr) {
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    return entries;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(archive, i, 0, &st);
    std::string data(st.size, '\0');
    if (zip_file_t* file = zip_fopen_index(archive, i, 0)) {
      zip_fread(file, data.data(), data.size());
      zip_fclose(file);
    }
    entries.emplace_back(st.name, data);
  }
  zip_discard(archive);
  zip_error_fini(&error);
  return entries;
}

}  // namespace reporter_test
