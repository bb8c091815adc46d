#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "duilib/UIDefs.h"

namespace DuiLib {

class CControlUI;
class CPaintManagerUI;
class IDialogBuilderCallback;

// An XML skin read and parsed once and built into controls any number of times. A group of
// thousands of tiles read, parsed and converted every name and value of its skin item for each
// tile; a build from here makes the same calls in the same order, without that.
class CSkinTemplate {
 public:
  // A skin file of the package, or XML text when the argument starts with "<". False, with
  // "<file>:<line>: <reason>" for unreadable XML or the missing file in `error`, when it fails.
  bool Load(const std::wstring& xml, std::wstring& error);
  bool IsLoaded() const { return _loaded; }
  // A skin file of the package parsed once for the process and kept until the package changes:
  // a window opened again and again, and every picker's tiles, build from the same parse. XML
  // text is parsed anew. Null, with the reason in `error`, when it cannot be loaded; a failure
  // is not kept, so a file added later is found.
  static std::shared_ptr<const CSkinTemplate> Shared(const std::wstring& xml, std::wstring& error);
  // The controls as CDialogBuilder::Create describes them: the root "Window" element's
  // attributes, "Font" and "Default" elements go to the manager; the first top-level control
  // is returned. Null, with the reason in `error`, when no control was built.
  CControlUI* Build(IDialogBuilderCallback* callback, CPaintManagerUI* manager, CControlUI* parent,
                    std::wstring& error) const;

  struct Node {
    std::wstring tag;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    std::vector<Node> children;
    int line = 0;
  };

 private:
  std::wstring _source;
  Node _root;
  bool _loaded = false;
};

}  // namespace DuiLib
