#pragma once

#include <filesystem>
#include <fstream>

namespace testing_support {

// Settles the client's store and output folders before it starts, as a user who chose them in
// 设置 has: left to itself, a client's first start puts both on the roomiest other disk the
// machine has mounted, and a test then looks for its files where they are not.
// `userFolder` is the client's per-user folder (the data folder's "qvdxVuzad").
inline void KeepClientFoldersIn(const std::filesystem::path& userFolder,
                                const std::filesystem::path& store,
                                const std::filesystem::path& output) {
  const std::filesystem::path config = userFolder / "Config";
  std::filesystem::create_directories(config);
  std::ofstream(config / "QvAudioStorePath.txt", std::ios::binary)
      << "[path]\nstorepath=" << store.string() << "\n";
  // With the closing slash, as the client writes a folder it chose itself.
  std::ofstream(config / "QvAudioOutputPath.txt", std::ios::binary)
      << "[path]\noutputPath=" << output.string() << "/\n";
}

}  // namespace testing_support
