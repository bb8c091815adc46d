#pragma once

#include "logic/BaseAsyncTask.h"
#include "logic/BaseMsg.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

// Progress (isResult false, progress 1 to 100) and the one result of a plug-in install, posted
// under MSG_INSTALL_FFMPEG_PLUGIN.
struct InstallFFmpegPlugInMsg : BaseMsg {};

// The path of the plug-in archive on the download server.
inline constexpr char kFFmpegArchivePath[] = "/plugin/rorero/ffmpeg.zip";
// The download server's setting in "QvAudioUrl.ini" [Param], and its built-in value.
inline constexpr wchar_t kKeyDownloadDomain[] = L"download_domain";
inline constexpr char kDefaultDownloadDomain[] = "https://download.qvaudio.cn";

// Puts the FFmpeg program into the per-user plug-in folder ("plugin/ffmpeg/ffmpeg"). Where the
// system has an ffmpeg program it is linked there; otherwise the archive "ffmpeg.zip" is taken
// from the plug-in folder or downloaded there over https, and unpacked into the plug-in folder.
class InstallFFmpegPlugInTask : public BaseAsyncTask {
 public:
  using Poster = std::function<void(const std::shared_ptr<InstallFFmpegPlugInMsg>& msg)>;

  explicit InstallFFmpegPlugInTask(Poster poster = {});

  void Run(TaskContext* context) override;
  TaskFailureMsg MakeFailureMsg() override;

  // Download-state callback; `user` is the task.
  static void OnProgress(int state, double total, double received, void* user);

  // The first executable "ffmpeg" along PATH; empty when there is none.
  static std::wstring FindSystemFFmpeg();
  // "<download server>/plugin/rorero/ffmpeg.zip"; only https addresses are ever fetched.
  static std::string DefaultArchiveUrl();

  // Seams, filled with the defaults above by Run when left empty.
  std::wstring pluginDir;  // ends with '/'
  std::string archiveUrl;
  // Whether to look for the system's program at all, and where it is (found on PATH if empty).
  bool useSystemFFmpeg = true;
  std::wstring systemFFmpeg;

 private:
  bool LinkSystemProgram(const std::wstring& ffmpegDir);
  bool DownloadArchive(const std::wstring& archive);
  bool UnpackArchive(const std::wstring& archive, const std::wstring& ffmpegDir);
  bool QuitWanted() const;
  void Post(const std::shared_ptr<InstallFFmpegPlugInMsg>& msg);

  Poster _poster;
  int _highestPercent = 0;
  TaskContext* _context = nullptr;
};
