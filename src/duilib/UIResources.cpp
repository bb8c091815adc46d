/*
 * Holds the process-wide skin resources and fills their text and colour tables from XML files in
 * the skin package. Both loaders go through LoadXml(), which logs a missing or malformed table and
 * leaves the maps as they were.
 */
#include "duilib/UIResources.h"

#include <pugixml.hpp>

#include "base/Logger.h"
#include "duilib/UIControl.h"
#include "platform/Unicode.h"

namespace DuiLib {

UIResources& UIResources::Get() {
  static UIResources resources;
  return resources;
}

namespace {

bool LoadXml(const CDuiString& path, pugi::xml_document& doc) {
  std::string bytes;
  if (path.IsEmpty() || !UIResources::Get().package.Read(path, bytes)) {
    LOG_ERROR(L"DuiLib: table %ls not found in the skin package", path.c_str());
    return false;
  }
  // load_buffer parses a copy of its own, so the document stays valid after the local bytes are
  // gone.
  const pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size());
  if (!r) {
    LOG_ERROR(L"DuiLib: table %ls is not valid XML: %hs", path.c_str(), r.description());
    return false;
  }
  return true;
}

std::wstring Wide(const char* utf8) { return platform::Utf8ToWideString(utf8 ? utf8 : ""); }

}  // namespace

// The records of absent pictures go too, or a name once missing would keep that mark.
void UIResources::ForgetImages() {
  images.clear();
  missingImages.clear();
  absentDoubles.clear();
}

// TextCode.xml: <TextCode><Text id="..." value="..."/> or <Text id="...">value</Text>.
void UIResources::LoadTexts() {
  // Set before loading, so a table that fails to load still counts as loaded.
  textLoaded = true;
  pugi::xml_document doc;
  if (!LoadXml(textPath, doc)) return;
  for (pugi::xml_node n : doc.document_element().children("Text")) {
    // A value attribute wins even when it is empty; the element's text counts only without one.
    const char* value = n.attribute("value") ? n.attribute("value").value() : n.text().get();
    texts[Wide(n.attribute("id").value())] = Wide(value);
  }
}

// Color.xml: <Colors><Color name="THEME_COLOR_01" value="#FF2D7FF9"/></Colors>.
void UIResources::LoadColors() {
  colorLoaded = true;
  pugi::xml_document doc;
  if (!LoadXml(colorPath, doc)) return;
  for (pugi::xml_node n : doc.document_element().children("Color")) {
    colors[Wide(n.attribute("name").value())] =
        ParseColor(Wide(n.attribute("value").value()).c_str());
  }
}

}  // namespace DuiLib
