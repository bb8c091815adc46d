#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// Caller tags: who asked for a download, media task or text check (first tag) and what for
// (second tag). Results carry them back and are routed by comparing the texts.
inline constexpr char MSG_SRC_PAGE_SELECT_ANCHOR_WND[] = "msg_src_page_select_anchor_wnd";
inline constexpr char MSG_SRC_PAGE_SELECT_BGMUSIC_WND[] = "msg_src_page_select_bgmusic_wnd";
inline constexpr char MSG_SRC_PAGE_SELECT_AUDIOEFFECT_WND[] = "msg_src_page_select_audioeffect_wnd";
inline constexpr char MSG_SRC_PAGE_VIDEO_DEBBING[] = "msg_src_page_video_debbing";
inline constexpr char MSG_SRC_SUB_PAGE_SHOW_AVATAR[] = "msg_src_sub_page_show_avatar";
inline constexpr char MSG_SRC_SUB_PAGE_TRY_LISTEN_AUDIO[] = "msg_src_sub_page_try_listen_audio";
// Its own value, so that a style sample's result is not taken for a voice sample's.
inline constexpr char MSG_SRC_SUB_PAGE_TRY_LISTEN_STYLE_AUDIO[] =
    "msg_src_sub_page_try_listen_style_audio";
inline constexpr char MSG_SRC_SUB_PAGE_BGMUSIC_USE[] = "msg_src_sub_page_bgmusic_use";
inline constexpr char MSG_SRC_SUB_PAGE_SELECT_FONT[] = "msg_src_sub_page_select_font";
inline constexpr char FUNC_CHECK_SESITIVE_WORD[] = "func_check_sesitive_word";

// Advert pop-up counters: file names appended to the per-user configuration folder, and keys.
inline constexpr wchar_t ADV2_INI_FILE_NAME[] = L"/client_adv2.ini";
inline constexpr wchar_t ADV3_INI_FILE_NAME[] = L"/client_adv3.ini";
inline constexpr wchar_t ADV_KEY_TOTAL_POP_COUNT[] = L"totalpopcount";
inline constexpr wchar_t ADV_KEY_TODAY_POP_COUNT[] = L"todaypopcount";
inline constexpr wchar_t ADV_KEY_LAST_POP_TIME[] = L"lastpopotime";
// Key of the plug-in folder in the configuration JSON file.
inline constexpr char CONFIG_KEY_FFMPEG_INSTALL_PATH[] = "ffmpeginstallpath";

// Property under which the preview player's video window keeps its owning player.
inline constexpr wchar_t WINDOW_PROP_USERDATA[] = L"userdata";

// Numbers result payloads and browser requests; fetch_add(1) hands out 1, 2, 3, ...
extern std::atomic<int32_t> SequenceCounter;

// Set on the UI thread when an update's installer is in place; the process start-up code
// starts that installer when the process exits.
bool& GetRunSetupAtExitFlag();

// Fonts present on the system, by name; filled by font enumeration and the dubbing page on the
// UI thread.
extern std::map<std::wstring, bool> g_installedFontNames;

// The path of the URL settings file, computed once by the first caller even when worker
// threads ask at the same time. Each user of the file keeps one of these.
class UrlSettingsPathCache {
 public:
  const std::wstring& Get(const std::function<std::wstring()>& compute) {
    std::call_once(_once, [&] { _path = compute(); });
    return _path;
  }

 private:
  std::once_flag _once;
  std::wstring _path;
};
