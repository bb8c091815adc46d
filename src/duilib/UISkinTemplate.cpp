/*
 * Parses a skin's XML into a tree of plain nodes and builds controls from that tree as often as
 * asked. Load has pugixml parse the bytes and lets Convert copy out tags, attributes and line
 * numbers, so the parser's document can go when Load returns. Build then walks the copy: resource
 * elements go to the manager, the rest become controls. It needs a successful Load first and
 * leaves the tree unchanged, which lets Shared hand one parsed skin to many callers.
 */
#include "duilib/UISkinTemplate.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cwchar>
#include <string>

#include "base/Logger.h"
#include "duilib/UIContainer.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UIManager.h"
#include "duilib/UIResources.h"
#include "platform/Unicode.h"

namespace DuiLib {

namespace {

using Node = CSkinTemplate::Node;

std::wstring WideText(const char* s) { return platform::Utf8ToWideString(s ? s : ""); }

// Lines are counted from one node to the next, in document order: counting each from the
// start made a large skin quadratic.
class LineCounter {
 public:
  explicit LineCounter(const std::string& bytes) : _bytes(bytes) {}
  // Gives the 1-based line of a byte offset by counting only the newlines since the previous call.
  // An offset behind the previous one restarts the count from the top, and one outside the text is
  // clamped to its ends.
  int LineOf(ptrdiff_t offset) {
    const ptrdiff_t end = std::clamp<ptrdiff_t>(offset, 0, _bytes.size());
    if (end < _at) {
      _at = 0;
      _line = 1;
    }
    _line += static_cast<int>(std::count(_bytes.begin() + _at, _bytes.begin() + end, '\n'));
    _at = end;
    return _line;
  }

 private:
  const std::string& _bytes;
  ptrdiff_t _at = 0;
  int _line = 1;
};

// Copies one element and, by recursion, its element children; text and comments are dropped. The
// parent's line is asked for before its children's, which keeps the offsets rising for the
// counter.
void Convert(const pugi::xml_node& from, Node& to, LineCounter& lines) {
  to.tag = WideText(from.name());
  to.line = lines.LineOf(from.offset_debug());
  for (const pugi::xml_attribute& a : from.attributes()) {
    to.attributes.emplace_back(WideText(a.name()), WideText(a.value()));
  }
  for (pugi::xml_node child = from.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    Convert(child, to.children.emplace_back(), lines);
  }
}

const std::wstring* Attribute(const Node& node, const wchar_t* name) {
  for (const auto& [key, value] : node.attributes) {
    if (key == name) return &value;
  }
  return nullptr;
}

// The readings of the XML library the skins were written against: decimal or 0x hexadecimal;
// true when the value starts with 1, t or y.
int AsInt(const Node& node, const wchar_t* name, int missing) {
  // Only an absent attribute yields the fallback; one that is empty or not a number reads as 0.
  const std::wstring* value = Attribute(node, name);
  if (!value) return missing;
  const wchar_t* p = value->c_str();
  while (std::iswspace(*p)) ++p;
  const bool negative = *p == L'-';
  const wchar_t* digits = negative || *p == L'+' ? p + 1 : p;
  // The sign is taken off by hand so that the 0x test sees the digits: "-0x1F" is read as 1F in
  // base 16, which is 31, and returned as -31.
  const bool hex = digits[0] == L'0' && (digits[1] == L'x' || digits[1] == L'X');
  const long n = std::wcstol(hex ? digits + 2 : digits, nullptr, hex ? 16 : 10);
  return static_cast<int>(negative ? -n : n);
}

// Just the first character counts, so "yes" and "10" are true, while "on" is false.
bool AsBool(const Node& node, const wchar_t* name) {
  const std::wstring* value = Attribute(node, name);
  if (!value || value->empty()) return false;
  const wchar_t c = value->front();
  return c == L'1' || c == L't' || c == L'T' || c == L'y' || c == L'Y';
}

std::wstring AsText(const Node& node, const wchar_t* name) {
  const std::wstring* value = Attribute(node, name);
  return value ? *value : std::wstring();
}

// True means the element must not be built as a control. That holds without a manager too, where
// fonts and defaults are dropped, and for Image, which is passed over.
bool ReadResourceElement(const Node& node, CPaintManagerUI* pm) {
  if (node.tag == L"Font") {
    if (!pm) return true;
    const int id = AsInt(node, L"id", -1);
    const std::wstring name = AsText(node, L"name");
    const int size = AsInt(node, L"size", 12);
    const bool bold = AsBool(node, L"bold");
    const bool underline = AsBool(node, L"underline");
    const bool italic = AsBool(node, L"italic");
    if (AsBool(node, L"default")) pm->SetDefaultFont(name.c_str(), size, bold, underline, italic);
    if (id >= 0) pm->AddFont(id, name.c_str(), size, bold, underline, italic);
    return true;
  }
  if (node.tag == L"Default") {
    if (pm) {
      pm->AddDefaultAttributeList(AsText(node, L"name").c_str(), AsText(node, L"value").c_str());
    }
    return true;
  }
  return node.tag == L"Image";
}

struct BuildContext {
  IDialogBuilderCallback* callback;
  CPaintManagerUI* manager;
  const std::wstring& source;
};

CControlUI* BuildNode(const Node& node, CControlUI* parent, const BuildContext& ctx);

// Nested calls pass a null first, because BuildNode has already put each child in its parent; the
// top-level call passes a slot for the control to return.
void BuildChildren(const Node& node, CControlUI* parent, const BuildContext& ctx,
                   CControlUI** first) {
  for (const Node& child : node.children) {
    if (ReadResourceElement(child, ctx.manager)) continue;
    CControlUI* c = BuildNode(child, parent, ctx);
    if (!c || !first) continue;
    if (!*first) {
      *first = c;
    } else if (!parent) {
      delete c;  // only the first top-level control becomes the root
    }
  }
}

// Builds one element with what lies below it, or returns null. A class that neither the built-in
// set nor the callback knows drops its whole subtree, since the children are not visited.
CControlUI* BuildNode(const Node& node, CControlUI* parent, const BuildContext& ctx) {
  const wchar_t* cls = node.tag.c_str();
  CControlUI* control = CreateBuiltinControl(cls);
  if (!control && ctx.callback) control = ctx.callback->CreateControl(cls);
  if (!control) {
    LOG_WARN(L"DuiLib: %ls:%d: unknown control class \"%ls\" skipped", ctx.source.c_str(),
             node.line, cls);
    return nullptr;
  }
  // Children first, then the parent, then the attributes (a tab's "selectedid" needs its
  // pages; a control added to a managed parent initialises with its attributes in place).
  if (!node.children.empty()) {
    if (auto* container = static_cast<CContainerUI*>(control->GetInterface(L"Container"))) {
      BuildChildren(node, container, ctx, nullptr);
    }
  }
  // Class defaults go in before the element's own attributes, so that a value given on the element
  // is set last.
  if (ctx.manager) {
    const CDuiString defaults = ctx.manager->GetDefaultAttributeList(cls);
    if (!defaults.IsEmpty()) control->ApplyAttributeList(defaults);
  }
  for (const auto& [name, value] : node.attributes) {
    control->SetAttribute(name.c_str(), value.c_str());
  }
  if (parent) {
    auto* container = static_cast<CContainerUI*>(parent->GetInterface(L"Container"));
    // Until Add succeeds the control belongs to this function, which is why a refusal deletes it.
    if (!container || !container->Add(control)) {
      delete control;
      return nullptr;
    }
  }
  return control;
}

}  // namespace

bool CSkinTemplate::Load(const std::wstring& xml, std::wstring& error) {
  _loaded = false;
  _root = Node();
  error.clear();
  std::string bytes;
  // The very first character decides: text with a blank before "<" is taken for a file name.
  if (!xml.empty() && xml[0] == L'<') {
    bytes = platform::WideToUtf8String(xml);
    _source = L"<string>";
  } else {
    _source = xml;
    if (!CPaintManagerUI::LoadResourceFile(xml, bytes)) {
      error = _source + L": file not found in the skin package";
      return false;
    }
  }
  pugi::xml_document doc;
  // load_buffer parses its own copy, leaving the bytes as they were for counting lines.
  const pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size());
  if (!r) {
    LineCounter lines(bytes);
    error = _source + L":" + std::to_wstring(lines.LineOf(r.offset)) + L": " +
            WideText(r.description());
    return false;
  }
  LineCounter lines(bytes);
  Convert(doc.document_element(), _root, lines);
  _loaded = true;
  return true;
}

std::shared_ptr<const CSkinTemplate> CSkinTemplate::Shared(const std::wstring& xml,
                                                           std::wstring& error) {
  error.clear();
  const bool text = !xml.empty() && xml[0] == L'<';
  auto& kept = UIResources::Get().skins;
  if (!text) {
    // The shared pointer keeps a template alive for its holder even after the entry is gone.
    if (auto found = kept.find(xml); found != kept.end()) return found->second;
  }
  auto skin = std::make_shared<CSkinTemplate>();
  if (!skin->Load(xml, error)) return nullptr;
  if (!text) kept.emplace(xml, skin);
  return skin;
}

CControlUI* CSkinTemplate::Build(IDialogBuilderCallback* callback, CPaintManagerUI* manager,
                                 CControlUI* parent, std::wstring& error) const {
  error.clear();
  // Without a successful Load the result is null and the error stays empty.
  if (!_loaded) return nullptr;
  const BuildContext ctx{callback, manager, _source};
  CControlUI* first = nullptr;
  if (_root.tag == L"Window") {
    if (manager) {
      for (const auto& [name, value] : _root.attributes) {
        manager->SetWindowAttribute(name.c_str(), value.c_str());
      }
    }
    BuildChildren(_root, parent, ctx, &first);
  } else {
    first = BuildNode(_root, parent, ctx);
  }
  if (!first) error = _source + L": no control was built";
  return first;
}

}  // namespace DuiLib
