#pragma once

#include <json/value.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The text and subtitle files of a recognition result, without widgets: the bytes of each kind,
// the names the save dialogs propose, and the safe write.
enum SentenceFileKind {
  SENTENCE_FILE_TEXT = 1,
  SENTENCE_FILE_DOC = 2,  // the text file's bytes under a ".doc" name; no word-processor format
  SENTENCE_FILE_SRT = 3,
};

// One list item of the editor: the index of its sentence in the result array and the text the
// user left in it (UTF-8; lines separated by CR, LF or CR LF).
struct SentenceItemText {
  int64_t index = 0;
  std::string text;
};

// Every line break of the text becomes CR LF.
std::string NormalizeLineBreaks(const std::string& text);
// The file's bytes: UTF-8 without a byte-order mark. Items whose index is outside the array,
// or whose text is empty, are left out; in a subtitle file the cues are numbered 1 to n as
// they are written, and a cue's text keeps no blank line (one would end the cue), so an item of
// blank lines only is left out too. Times are "hh:mm:ss,mmm"
// (FormatSrtTime); an end before the begin is written as the begin.
std::string BuildSentenceFileBytes(const std::vector<SentenceItemText>& items,
                                   const Json::Value& sentences, int kind);
// The kind of the Save As dialog's filter (1-based: txt, doc, srt).
int SentenceFileKindOfFilter(int filterIndex);
// ".doc" 2, ".srt" 3, anything else 1; the case of the extension does not matter.
int SentenceFileKindOfPath(const std::wstring& path);
// The extension of the file-name part (".txt"), empty when it has none.
std::wstring FileNameExtension(const std::wstring& path);
// The path with the extension of the kind: only the final extension of the file name changes,
// a name without one gets it appended.
std::wstring ApplySentenceFileExtension(const std::wstring& path, int kind);
// The Save As proposal: the name without its final extension, then
// "_MM月-DD日 HH时MM分SS秒" of the local time; a long name loses characters at its end so that
// the proposal with an extension fits the file system.
std::wstring ProposeSaveAsName(const std::wstring& fileName, const std::tm& localTime);
// What the user reads when the chosen name is longer than the file system allows.
inline constexpr wchar_t kSaveNameTooLong[] = L"文件名太长，请改短后重新保存！";
// Whether the file name of the path fits the file system of its folder. The temporary name the
// write makes beside it is short whatever the name.
bool SaveNameFits(const std::wstring& path);
// Writes through a temporary file in the same folder and a rename; the old file stays until
// the new one is complete. False when nothing was written.
bool WriteSentenceFile(const std::wstring& path, const std::string& bytes);
