// Packs the skin folder into the "Resource" zip: every file under the folder, named by its
// path relative to it, written to a temporary name and renamed when complete.
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <skin folder> <output zip>\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path root = argv[1];
  const std::string out = argv[2];
  const std::string tmp = out + ".tmp";
  fs::remove(tmp);
  int error = 0;
  zip_t* archive = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) {
    std::fprintf(stderr, "cannot create %s (libzip error %d)\n", tmp.c_str(), error);
    return 1;
  }
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), root).generic_string();
    zip_source_t* src = zip_source_file(archive, entry.path().c_str(), 0, -1);
    if (!src || zip_file_add(archive, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
      std::fprintf(stderr, "cannot add %s: %s\n", name.c_str(), zip_strerror(archive));
      if (src) zip_source_free(src);
      zip_discard(archive);
      return 1;
    }
  }
  if (zip_close(archive) != 0) {
    std::fprintf(stderr, "cannot write %s: %s\n", tmp.c_str(), zip_strerror(archive));
    zip_discard(archive);
    return 1;
  }
  fs::rename(tmp, out);
  return 0;
}
