#pragma once

#include <QString>

#include "duilib/UIManager.h"

namespace testing_support {

// The client's own skin folder of the source tree ("QvAudio" with its text and colour tables),
// as the program reads its packaged copy. QV_SKIN_DIR is set by the including target.
inline void UseClientSkins() {
  using DuiLib::CPaintManagerUI;
  CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
  CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  CPaintManagerUI::SetXmlColorPath(L"Color.xml");
}

}  // namespace testing_support
