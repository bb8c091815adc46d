/*
 * Checks which kind of preview a path gets. Case is ignored (.MP4, .WAV), a dot in a folder name
 * does not count, and video is the answer for .flac, .m4r and a name without extension.
 */
#include "media/PreviewKind.h"

#include <gtest/gtest.h>

TEST(PreviewKind, KindFromContainedExtensionNames) {
  using K = PreviewKind;
  const struct {
    const wchar_t* path;
    PreviewKind kind;
  } cases[] = {{L"/a/clip.MP4", K::kVideo},
               {L"/a/tone.WAV", K::kAudio},
               {L"/a/x.mp3", K::kAudio},
               {L"/a/pic.jpg", K::kStillPicture},
               {L"/a/pic.webp", K::kStillPicture},
               {L"/a/doc.pdf", K::kDocument},
               {L"/a/doc.docx", K::kDocument},
               {L"/a/song.flac", K::kVideo},
               {L"/a/noext", K::kVideo},
               {L"/a.b/noext", K::kVideo},
               {L"/a/x.m4r", K::kVideo}};
  for (const auto& c : cases) EXPECT_EQ(PreviewKindOf(c.path), c.kind) << c.path;
}
