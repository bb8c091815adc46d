/*
 * Keeps a path and builds a new player from it per request, handing that out only when the build
 * succeeds.
 */
#include "mediafile/JdMediaFile.h"

#include <new>

#include "mediafile/JdMediaPlayer.h"

void CJdMediaFile::Release() { delete this; }

int CJdMediaFile::Open(const wchar_t* path) {
  _path = path ? path : L"";
  return 0;
}

int CJdMediaFile::CreatePlayback(IJdMediaPlayback** playback) {
  auto* player = new (std::nothrow) CJdMediaPlayer();
  if (!player) return -1;
  const int built = player->BuildGraph(_path);
  if (built != 0) {
    player->Release();
    return built == CJdMediaPlayer::kNoAudio ? CJdMediaPlayer::kNoAudio : -1;
  }
  if (playback) {
    *playback = player;
  } else {
    // With a null target no caller could free the player, yet 0 still reports a successful build.
    player->Release();
  }
  return 0;
}
