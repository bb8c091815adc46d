/*
 * Pins the kind number GetMediaKindByExt gives each path; one without an extension gives 1, even
 * when a folder name has a dot in it.
 */
#include "media/VlcMediaKind.h"

#include <gtest/gtest.h>

TEST(VlcMediaKind, KindFromContainedExtensionNames) {
  const struct {
    const wchar_t* path;
    int kind;
  } cases[] = {{L"/a/clip.MP4", 1}, {L"/a/tone.WAV", 2}, {L"/a/x.mp3", 2},    {L"/a/pic.jpg", 3},
               {L"/a/pic.webp", 3}, {L"/a/doc.pdf", 4},  {L"/a/doc.docx", 4}, {L"/a/song.flac", 1},
               {L"/a/noext", 1},    {L"/a.b/noext", 1},  {L"/a/x.m4r", 1}};
  for (const auto& c : cases) EXPECT_EQ(GetMediaKindByExt(c.path), c.kind) << c.path;
}
