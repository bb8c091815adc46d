#include "pages/SentenceFile.h"

#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/JsonHelper.h"
#include "base/TextUtil.h"
#include "media/RecognitionDocument.h"

#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cwctype>
#include <string_view>

std::string NormalizeLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// The usual limit of a name's bytes.
constexpr long kDefaultNameMax = 255;

bool IsBlankLine(std::string_view line) {
  while (!line.empty()) {
    if (line.front() == ' ' || line.front() == '\t') {
      line.remove_prefix(1);
    } else if (line.substr(0, 3) == "\xE3\x80\x80") {  // the ideographic space
      line.remove_prefix(3);
    } else {
      return false;
    }
  }
  return true;
}

// A cue's text lines joined by CR LF, without blank ones: in a subtitle file a blank line ends
// the cue, and the text after it would be left as a block without number or times.
std::string CueText(const std::string& normalized) {
  std::string out;
  std::size_t start = 0;
  while (start <= normalized.size()) {
    std::size_t end = normalized.find("\r\n", start);
    if (end == std::string::npos) end = normalized.size();
    const std::string_view line(normalized.data() + start, end - start);
    if (!IsBlankLine(line)) {
      if (!out.empty()) out += "\r\n";
      out += line;
    }
    start = end + 2;
  }
  return out;
}

}  // namespace

std::string BuildSentenceFileBytes(const std::vector<SentenceItemText>& items,
                                   const Json::Value& sentences, int kind) {
  std::string out;
  const int64_t count = sentences.isArray() ? static_cast<int64_t>(sentences.size()) : 0;
  // Cues are numbered as they are written: a sentence emptied in the editor leaves no gap, which
  // players and subtitle editors take for a damaged file.
  int cues = 0;
  for (const SentenceItemText& item : items) {
    if (item.index < 0 || item.index >= count || item.text.empty()) continue;
    if (kind == SENTENCE_FILE_SRT) {
      const std::string text = CueText(NormalizeLineBreaks(item.text));
      if (text.empty()) continue;
      const Json::Value& sentence = sentences[static_cast<Json::ArrayIndex>(item.index)];
      out += std::to_string(++cues) + "\r\n";
      const int64_t begin = JsonGetInt64(sentence, "begin_time", 0);
      // A block that ends before it begins is no valid subtitle; the recogniser's own file
      // takes such an end as the begin, and so does the edited one.
      const int64_t end = std::max(begin, JsonGetInt64(sentence, "end_time", 0));
      out += FormatSrtTime(begin) + " --> " + FormatSrtTime(end);
      out += "\r\n" + text + "\r\n\r\n";
    } else {
      out += NormalizeLineBreaks(item.text) + "\r\n";
    }
  }
  return out;
}

std::wstring FileNameExtension(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"/\\");
  const std::size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos || dot < nameStart || dot == nameStart) return {};
  return path.substr(dot);
}

int SentenceFileKindOfFilter(int filterIndex) {
  return filterIndex == 2   ? SENTENCE_FILE_DOC
         : filterIndex == 3 ? SENTENCE_FILE_SRT
                            : SENTENCE_FILE_TEXT;
}

bool SaveNameFits(const std::wstring& path) {
  const std::string utf8 = WideToUtf8(path);
  const std::size_t slash = utf8.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : utf8.substr(0, slash + 1);
  const std::size_t nameBytes = utf8.size() - (slash == std::string::npos ? 0 : slash + 1);
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return nameBytes <= static_cast<std::size_t>(limit > 0 ? limit : kDefaultNameMax);
}

int SentenceFileKindOfPath(const std::wstring& path) {
  std::wstring ext = FileNameExtension(path);
  for (auto& c : ext) c = static_cast<wchar_t>(std::towlower(c));
  if (ext == L".doc") return SENTENCE_FILE_DOC;
  if (ext == L".srt") return SENTENCE_FILE_SRT;
  return SENTENCE_FILE_TEXT;
}

std::wstring ApplySentenceFileExtension(const std::wstring& path, int kind) {
  const wchar_t* wanted = kind == SENTENCE_FILE_DOC   ? L".doc"
                          : kind == SENTENCE_FILE_SRT ? L".srt"
                                                      : L".txt";
  const std::wstring ext = FileNameExtension(path);
  return path.substr(0, path.size() - ext.size()) + wanted;
}

std::wstring ProposeSaveAsName(const std::wstring& fileName, const std::tm& localTime) {
  const std::wstring ext = FileNameExtension(fileName);
  std::wstring base = fileName.substr(0, fileName.size() - ext.size());
  wchar_t suffix[64];
  std::swprintf(suffix, 64, L"_%02d月-%02d日 %02d时%02d分%02d秒", localTime.tm_mon + 1,
                localTime.tm_mday, localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
  std::wstring tail = suffix;
  RemoveInvalidFileNameChars(tail);
  // The chosen type's extension (".txt") is added to the name when it is saved.
  return FitNameInBytes(base, tail, kMaxMadeUpNameBytes - 4) + tail;
}

bool WriteSentenceFile(const std::wstring& path, const std::string& bytes) {
  return !path.empty() && WriteStringToFile(path, bytes);
}
