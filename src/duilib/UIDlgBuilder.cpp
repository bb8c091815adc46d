#include "duilib/UIDlgBuilder.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cwchar>
#include <string>

#include "base/Logger.h"
#include "duilib/UIContainer.h"
#include "duilib/UIManager.h"
#include "platform/Unicode.h"

namespace DuiLib {

namespace {

std::wstring Wide(const char* s) { return platform::Utf8ToWideString(s ? s : ""); }

int LineOfOffset(const std::string& bytes, ptrdiff_t offset) {
  const auto end = bytes.begin() + std::clamp<ptrdiff_t>(offset, 0, bytes.size());
  return 1 + static_cast<int>(std::count(bytes.begin(), end, '\n'));
}

struct BuildContext {
  IDialogBuilderCallback* callback;
  CPaintManagerUI* manager;
  const std::wstring& source;
  const std::string& bytes;
};

void ReadWindowElement(const pugi::xml_node& window, CPaintManagerUI* pm) {
  if (!pm) return;
  for (const pugi::xml_attribute& a : window.attributes()) {
    pm->SetWindowAttribute(Wide(a.name()).c_str(), Wide(a.value()).c_str());
  }
}

bool ReadResourceElement(const pugi::xml_node& node, CPaintManagerUI* pm) {
  const std::string tag = node.name();
  if (tag == "Font") {
    if (!pm) return true;
    const int id = node.attribute("id").as_int(-1);
    const std::wstring name = Wide(node.attribute("name").value());
    const int size = node.attribute("size").as_int(12);
    const bool bold = node.attribute("bold").as_bool();
    const bool underline = node.attribute("underline").as_bool();
    const bool italic = node.attribute("italic").as_bool();
    if (node.attribute("default").as_bool()) {
      pm->SetDefaultFont(name.c_str(), size, bold, underline, italic);
    }
    if (id >= 0) pm->AddFont(id, name.c_str(), size, bold, underline, italic);
    return true;
  }
  if (tag == "Default") {
    if (pm) {
      pm->AddDefaultAttributeList(Wide(node.attribute("name").value()).c_str(),
                                  Wide(node.attribute("value").value()).c_str());
    }
    return true;
  }
  return tag == "Image";
}

CControlUI* BuildNode(const pugi::xml_node& node, CControlUI* parent, const BuildContext& ctx);

void BuildChildren(const pugi::xml_node& node, CControlUI* parent, const BuildContext& ctx,
                   CControlUI** first) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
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

CControlUI* BuildNode(const pugi::xml_node& node, CControlUI* parent, const BuildContext& ctx) {
  const std::wstring cls = Wide(node.name());
  CControlUI* control = CreateBuiltinControl(cls.c_str());
  if (!control && ctx.callback) control = ctx.callback->CreateControl(cls.c_str());
  if (!control) {
    LOG_WARN(L"DuiLib: %ls:%d: unknown control class \"%ls\" skipped", ctx.source.c_str(),
             LineOfOffset(ctx.bytes, node.offset_debug()), cls.c_str());
    return nullptr;
  }
  // Children first, then the parent, then the attributes (a tab's "selectedid" needs its
  // pages; a control added to a managed parent initialises with its attributes in place).
  if (node.first_child()) {
    if (auto* container = static_cast<CContainerUI*>(control->GetInterface(L"Container"))) {
      BuildChildren(node, container, ctx, nullptr);
    }
  }
  if (ctx.manager) {
    const CDuiString defaults = ctx.manager->GetDefaultAttributeList(cls.c_str());
    if (!defaults.IsEmpty()) control->ApplyAttributeList(defaults);
  }
  for (const pugi::xml_attribute& a : node.attributes()) {
    control->SetAttribute(Wide(a.name()).c_str(), Wide(a.value()).c_str());
  }
  if (parent) {
    auto* container = static_cast<CContainerUI*>(parent->GetInterface(L"Container"));
    if (!container || !container->Add(control)) {
      delete control;
      return nullptr;
    }
  }
  return control;
}

}  // namespace

CControlUI* CDialogBuilder::Create(LPCTSTR xml, LPCTSTR, IDialogBuilderCallback* pCallback,
                                   CPaintManagerUI* pManager, CControlUI* pParent) {
  m_sError.clear();
  const std::wstring arg = xml ? xml : L"";
  std::string bytes;
  std::wstring source;
  if (!arg.empty() && arg[0] == L'<') {
    bytes = platform::WideToUtf8String(arg);
    source = L"<string>";
  } else {
    source = arg;
    if (!CPaintManagerUI::LoadResourceFile(arg, bytes)) {
      m_sError = source + L": file not found in the skin package";
      LOG_ERROR(L"DuiLib: %ls", m_sError.c_str());
      return nullptr;
    }
  }
  pugi::xml_document doc;
  const pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size());
  if (!r) {
    m_sError.Format(L"%ls:%d: %hs", source.c_str(), LineOfOffset(bytes, r.offset), r.description());
    LOG_ERROR(L"DuiLib: %ls", m_sError.c_str());
    return nullptr;
  }
  pugi::xml_node root = doc.document_element();
  const BuildContext ctx{pCallback, pManager, source, bytes};
  CControlUI* first = nullptr;
  if (std::string(root.name()) == "Window") {
    ReadWindowElement(root, pManager);
    BuildChildren(root, pParent, ctx, &first);
  } else {
    first = BuildNode(root, pParent, ctx);
  }
  if (!first) {
    m_sError = source + L": no control was built";
    LOG_ERROR(L"DuiLib: %ls", m_sError.c_str());
  }
  return first;
}

}  // namespace DuiLib
