/*
 * Turns a job's watermark parameters into drawtext and overlay filter strings plus the extra
 * picture inputs FFmpeg needs. BuildWatermarkOptions handles the texts first and then the
 * pictures, stopping at the first failure with a message. A text goes into a temporary file, and
 * its font family is checked against fontconfig so that one able to draw it is named where
 * possible. A picture is loaded to learn its type and size, resized into a temporary file if the
 * job wants another size, and then listed as an input. Results are appended to the caller's
 * WatermarkParts in list order.
 */
#include "media/WatermarkOptions.h"

#include "Task/FFMpegFuncTask.h"
#include "base/FileUtil.h"
#include "base/JsonHelper.h"
#include "base/RunLeftovers.h"
#include "imaging/CxImage.h"
#include "media/FFmpegArgs.h"
#include "media/FFmpegPaths.h"
#include "media/FFmpegRunner.h"
#include "media/MediaLog.h"
#include "media/WorkParams.h"
#include "platform/Unicode.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cwctype>
#include <memory>

namespace {

// drawtext reads one font face and has no per-glyph fallback: without a family of the
// user's, Chinese text needs a face that holds it.
constexpr wchar_t kDefaultFontFamily[] = L"Noto Sans CJK SC";

std::wstring WideText(const std::string& utf8) { return platform::Utf8ToWideString(utf8); }

struct PatternFree {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetFree {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct CharSetFree {
  void operator()(FcCharSet* set) const { FcCharSetDestroy(set); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

// The language fontconfig should look for: the script of the first character that needs one.
const char* TextLanguage(const std::wstring& text) {
  // Kana and Hangul are looked for in the whole text before any ideograph, because Japanese and
  // Korean texts can contain ideographs too: 東京の starts with one but yields "ja" for its last
  // character.
  for (const wchar_t c : text) {
    if ((c >= 0x3040 && c <= 0x30ff) || (c >= 0x31f0 && c <= 0x31ff)) return "ja";
    if ((c >= 0xac00 && c <= 0xd7af) || (c >= 0x1100 && c <= 0x11ff) ||
        (c >= 0x3130 && c <= 0x318f)) {
      return "ko";
    }
  }
  for (const wchar_t c : text) {
    if ((c >= 0x2e80 && c <= 0x9fff) || (c >= 0xf900 && c <= 0xfaff) || c >= 0x20000) {
      return "zh-cn";
    }
  }
  return nullptr;
}

bool Covers(FcPattern* font, const std::wstring& text) {
  FcCharSet* chars = nullptr;
  // The set still belongs to the pattern, so it isn't freed here. A face without one counts as
  // covering nothing.
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch) return false;
  return std::all_of(text.begin(), text.end(), [chars](wchar_t c) {
    // Control characters such as line breaks have no glyph to look for, so they don't disqualify a
    // face.
    return c < 0x20 || FcCharSetHasChar(chars, static_cast<FcChar32>(c));
  });
}

// drawtext asks fontconfig for the family and draws every character it lacks as an empty
// box. Names of families this system does not have (the Windows ones the pages offer) match
// a Latin face, so Chinese text would come out as boxes: then take the face fontconfig
// prefers for the text's language among those that hold all of it.
std::wstring DrawableFamily(const std::wstring& family, const std::string& textUtf8) {
  const std::wstring text = WideText(textUtf8);
  FcConfig* config = FcConfigGetCurrent();
  const std::string familyUtf8 = platform::WideToUtf8String(family);
  Pattern asked(FcPatternCreate());
  if (!config || !asked) return family;
  FcPatternAddString(asked.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
  // Matching expects the configuration's substitutions first and then the defaults; an alias
  // applied here can lead to a face of another family.
  FcConfigSubstitute(config, asked.get(), FcMatchPattern);
  FcDefaultSubstitute(asked.get());
  FcResult result = FcResultNoMatch;
  const Pattern match(FcFontMatch(config, asked.get(), &result));
  // The face found may belong to another family. The asked name is still kept if that face holds
  // the text, since drawtext's own lookup by name goes through fontconfig as well.
  if (match && Covers(match.get(), text)) return family;

  Pattern wanted(FcPatternCreate());
  std::unique_ptr<FcCharSet, CharSetFree> chars(FcCharSetCreate());
  if (!wanted || !chars) return family;
  for (const wchar_t c : text) {
    if (c >= 0x20) FcCharSetAddChar(chars.get(), static_cast<FcChar32>(c));
  }
  // The wanted characters take part in the ranking, but a sorted face may still lack some, hence
  // the Covers test on each one below.
  FcPatternAddCharSet(wanted.get(), FC_CHARSET, chars.get());
  if (const char* language = TextLanguage(text)) {
    FcPatternAddString(wanted.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));
  }
  FcConfigSubstitute(config, wanted.get(), FcMatchPattern);
  FcDefaultSubstitute(wanted.get());
  const std::unique_ptr<FcFontSet, FontSetFree> fonts(
      FcFontSort(config, wanted.get(), FcTrue, nullptr, &result));
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* name = nullptr;
    if (!Covers(fonts->fonts[i], text) ||
        FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch) {
      continue;
    }
    // The name points into the font set, so it is copied before the set is freed on return.
    const std::wstring fallback = WideText(reinterpret_cast<const char*>(name));
    MEDIA_LOG(4, L"watermark font %ls cannot draw the text, using %ls", family.c_str(),
              fallback.c_str());
    return fallback;
  }
  MEDIA_LOG(3, L"no font holds all of the watermark text, keeping %ls", family.c_str());
  return family;
}

// Looking up a key in, say, a string or array value is an error in JsonCpp, so a non-object yields
// the null value; the callers' isArray test then takes it as no watermarks.
const Json::Value& WatermarkMember(const Json::Value& object, const char* key) {
  if (!object.isObject()) return Json::Value::nullSingleton();
  return object[key];
}

// Keeps the low 32 bits, so a negative number sent as unsigned comes back negative: 4294967291
// becomes -5.
int Low32Of(int64_t value) { return static_cast<int>(static_cast<uint32_t>(value)); }

// A negative value counts back from the far edge: -5 with main_w-text_w- gives x=main_w-text_w-5,
// five pixels from the right. Negating in 64 bits keeps the smallest int from overflowing.
std::wstring Position(const wchar_t* axis, int value, const wchar_t* fromEnd) {
  if (value >= 0) return std::wstring(axis) + L"=" + std::to_wstring(value);
  return std::wstring(axis) + L"=" + fromEnd + std::to_wstring(-static_cast<int64_t>(value));
}

std::wstring LowerExtension(const std::wstring& path) {
  const std::size_t dot = path.rfind(L'.');
  const std::size_t slash = path.rfind(L'/');
  // A dot before the last slash belongs to a folder: /a.b/c has no extension.
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
  std::wstring ext = path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](wchar_t c) { return std::towlower(c); });
  return ext;
}

bool AddTexts(FFMpegFuncTask& task, const std::wstring& output, WatermarkParts& parts,
              std::string& failure) {
  const Json::Value& texts = WatermarkMember(task._params, "drawtext");
  if (!texts.isArray()) return true;
  for (Json::ArrayIndex i = 0; i < texts.size(); ++i) {
    const Json::Value& item = texts[i];
    const std::string text = JsonGetString(item, "text", "");
    if (text.empty()) break;
    std::wstring textFile;
    // The filter only names this file, so it has to exist until FFmpeg has read it.
    if (!MakeTmpFileBeside(L".txt", textFile, output, task) || !WriteStringToFile(textFile, text)) {
      failure = "水印文字处理失败!";
      MEDIA_LOG(2, L"no text file for the watermark beside %ls", output.c_str());
      return false;
    }
    std::wstring filter =
        L"drawtext=textfile=" + EscapeFilterValue(FFmpegPathArg(textFile)) + L":expansion=none";
    const std::wstring fontFile = WideText(JsonGetString(item, "fontfile", ""));
    const std::wstring fontName = WideText(JsonGetString(item, "fontname", ""));
    if (!fontFile.empty()) filter += L":fontfile=" + EscapeFilterValue(FFmpegPathArg(fontFile));
    if (!fontName.empty()) {
      // A font file of the user's is drawn with as it is.
      filter += L":font=" +
                EscapeFilterValue(fontFile.empty() ? DrawableFamily(fontName, text) : fontName);
    } else if (fontFile.empty()) {
      filter += L":font=" + EscapeFilterValue(kDefaultFontFamily);
    }
    const std::wstring alpha = WideText(JsonGetString(item, "alpha", ""));
    if (!alpha.empty()) filter += L":alpha=" + EscapeFilterValue(alpha);
    const int64_t fontSize = JsonGetInt64(item, "fontsize", -1);
    // Zero and negative sizes are left to drawtext's default, while colour 0 below is valid black
    // and only a negative one counts as unset.
    if (fontSize > 0) filter += L":fontsize=" + std::to_wstring(fontSize);
    const int64_t fontColor = JsonGetInt64(item, "fontcolor", -1);
    if (fontColor >= 0) filter += L":fontcolor=" + FormatFontColor(fontColor);
    filter += L":" + Position(L"x", Low32Of(JsonGetInt64(item, "x", 0)), L"main_w-text_w-");
    filter += L":" + Position(L"y", Low32Of(JsonGetInt64(item, "y", 0)), L"main_h-text_h-");
    // The comma feeds one filter's output into the next, so later texts are drawn over earlier
    // ones.
    if (!parts.textChain.empty()) parts.textChain += L",";
    parts.textChain += filter;
  }
  return true;
}

// A GIF keeps its frames only through FFmpeg; false leaves the picture as it was.
bool ResizeGif(FFMpegFuncTask& task, TaskContext* context, const std::wstring& output,
               std::wstring& picture, int width, int height) {
  std::wstring resized;
  if (!MakeTmpFileBeside(L".gif", resized, output, task)) return false;
  std::wstring errorText;
  const StepResult ran =
      RunFFmpeg(context, errorText, task,
                {L"-y", L"-i", FFmpegPathArg(picture), L"-s",
                 std::to_wstring(width) + L"x" + std::to_wstring(height), resized},
                false);
  // The path is swapped only once FFmpeg has succeeded and the file is there; until then the
  // caller's picture stays in use.
  if (!ran || !RegularFileExists(resized)) return false;
  picture = resized;
  return true;
}

bool AddImages(FFMpegFuncTask& task, const std::wstring& output, WatermarkParts& parts,
               std::string& failure, TaskContext* context) {
  const Json::Value& images = WatermarkMember(task._params, "overlay");
  if (!images.isArray()) return true;
  for (Json::ArrayIndex e = 0; e < images.size(); ++e) {
    const Json::Value& item = images[e];
    std::wstring picture = WideText(JsonGetString(item, "watermarkimage", ""));
    if (picture.empty()) break;
    if (!RegularFileExists(picture)) {
      failure = "水印图片不存在!";
      MEDIA_LOG(2, L"watermark picture missing: %ls", picture.c_str());
      return false;
    }
    CxImage image;
    if (!image.Load(picture)) {
      failure = "水印图片无法识别!";
      MEDIA_LOG(2, L"watermark picture does not decode: %ls", picture.c_str());
      return false;
    }
    const int x = Low32Of(JsonGetInt64(item, "x", 0));
    const int y = Low32Of(JsonGetInt64(item, "y", 0));
    const int width = Low32Of(JsonGetInt64(item, "width", -1));
    const int height = Low32Of(JsonGetInt64(item, "height", -1));
    // Without a wanted size the picture keeps its own.
    const bool resize =
        width > 0 && height > 0 && (image.GetWidth() != width || image.GetHeight() != height);
    // The loaded image's type decides, not the file extension. A GIF that can't be resized is
    // still used, whereas a still picture that can't be resized fails the job.
    if (image.GetType() == CXIMAGE_FORMAT_GIF) {
      parts.animated = true;
      if (resize && !ResizeGif(task, context, output, picture, width, height)) {
        MEDIA_LOG(2, L"GIF watermark kept at its own size: %ls", picture.c_str());
      }
    } else if (resize) {
      const std::wstring ext = LowerExtension(picture);
      // PNG stays PNG, which can hold transparency; the other still types are written as JPEG.
      const bool png = ext == L".png";
      std::wstring resized;
      if (!MakeTmpFileBeside(png ? L".png" : L".jpg", resized, output, task) ||
          !image.Resample(width, height, 1) ||
          !image.Save(resized, png ? CXIMAGE_FORMAT_PNG : CXIMAGE_FORMAT_JPG)) {
        failure = "水印图片处理失败!";
        MEDIA_LOG(2, L"watermark picture not resized: %ls", picture.c_str());
        return false;
      }
      picture = resized;
    }
    // Added after any resizing, so the path is the final one. Each input is paired with one
    // overlay filter, in the same order.
    parts.overlayInputs.push_back(L"-i");
    parts.overlayInputs.push_back(FFmpegPathArg(picture));
    if (!parts.overlayChain.empty()) parts.overlayChain += L",";
    parts.overlayChain += L"overlay=" + Position(L"x", x, L"main_w-overlay_w-") + L":" +
                          Position(L"y", y, L"main_h-overlay_h-");
    // A looping picture never ends, and the overlay would go on after the video with its last
    // frame: the video's end ends it.
    if (image.GetType() == CXIMAGE_FORMAT_GIF) parts.overlayChain += L":shortest=1";
  }
  return true;
}

}  // namespace

// Each byte prints as two hex digits: 16744448 gives 0xff8000. Bits above 23 are dropped, so the
// text is eight characters long and fits the buffer.
std::wstring FormatFontColor(int64_t value) {
  wchar_t text[16];
  swprintf(text, 16, L"0x%02x%02x%02x", static_cast<unsigned>((value >> 16) & 0xff),
           static_cast<unsigned>((value >> 8) & 0xff), static_cast<unsigned>(value & 0xff));
  return text;
}

// After a failure, parts may already hold filters from earlier items, so use it only when this
// returns true. The context is needed just for the FFmpeg run that resizes a GIF.
bool BuildWatermarkOptions(FFMpegFuncTask& task, const std::wstring& output, WatermarkParts& parts,
                           std::string& failure, TaskContext* context) {
  return AddTexts(task, output, parts, failure) && AddImages(task, output, parts, failure, context);
}
