#pragma once

#include <cstdint>

// Ids of the messages the hidden window carries. 0x2500 to 0x2510 carry the key of a result
// record; the others a plain value.
inline constexpr uint32_t MSG_COPY_DATA = 0x004A;
inline constexpr uint32_t MSG_ACTIVATE_MAIN_WND = 0x1500;
inline constexpr uint32_t MSG_MAINWND_POP_MENU = 0x1501;
inline constexpr uint32_t MSG_TRAY_POP_MENU = 0x1502;
inline constexpr uint32_t MSG_POP_LOGIN_WND = 0x1503;
inline constexpr uint32_t MSG_DOWNLOAD_FILE = 0x2500;
inline constexpr uint32_t MSG_GET_PHONE_VER_CODE = 0x2501;
inline constexpr uint32_t MSG_USER_LOGIN = 0x2502;
inline constexpr uint32_t MSG_USER_LOGOUT = 0x2503;
inline constexpr uint32_t MSG_GET_THIRD_PART_LOGIN_INFO = 0x2504;
inline constexpr uint32_t MSG_GET_THIRD_PART_LOGIN_STATU = 0x2505;
inline constexpr uint32_t MSG_CHECK_USER_STATU = 0x2506;
inline constexpr uint32_t MSG_FFMPEG_FUNC = 0x2507;
inline constexpr uint32_t MSG_GET_ANCHOR_LIST = 0x2508;
inline constexpr uint32_t MSG_GET_BG_MUSIC_LIST = 0x2509;
inline constexpr uint32_t MSG_GET_AUDIO_EFFECT_LIST = 0x250A;
inline constexpr uint32_t MSG_GET_TEXT_TEMPLATE_LIST = 0x250B;
inline constexpr uint32_t MSG_INSTALL_FFMPEG_PLUGIN = 0x250C;
inline constexpr uint32_t MSG_CHECK_UPDATE = 0x250D;
inline constexpr uint32_t MSG_GET_CLIENT_ADV2 = 0x250F;
inline constexpr uint32_t MSG_GET_CLIENT_ADV3 = 0x2510;
// Our own: a worker tells the UI thread that a task's Run has returned (wParam: the task id).
inline constexpr uint32_t MSG_TASK_RUN_ENDED = 0x24FF;
