#include "pages/SentenceFile.h"

#include "base/FileUtil.h"
#include "base/JsonHelper.h"
#include "base/TextUtil.h"
#include "media/RecognitionDocument.h"

#include <algorithm>

#include <cstdio>
#include <cwctype>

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

std::string BuildSentenceFileBytes(const std::vector<SentenceItemText>& items,
                                   const Json::Value& sentences, int kind) {
  std::string out;
  const int64_t count = sentences.isArray() ? static_cast<int64_t>(sentences.size()) : 0;
  for (std::size_t position = 0; position < items.size(); ++position) {
    const SentenceItemText& item = items[position];
    if (item.index < 0 || item.index >= count || item.text.empty()) continue;
    const std::string text = NormalizeLineBreaks(item.text);
    if (kind == SENTENCE_FILE_SRT) {
      const Json::Value& sentence = sentences[static_cast<Json::ArrayIndex>(item.index)];
      out += std::to_string(position + 1) + "\r\n";
      const int64_t begin = JsonGetInt64(sentence, "begin_time", 0);
      // A block that ends before it begins is no valid subtitle; the recogniser's own file
      // takes such an end as the begin, and so does the edited one.
      const int64_t end = std::max(begin, JsonGetInt64(sentence, "end_time", 0));
      out += FormatSrtTime(begin) + " --> " + FormatSrtTime(end);
      out += "\r\n" + text + "\r\n\r\n";
    } else {
      out += text + "\r\n";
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
