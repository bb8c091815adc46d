#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "ui/BasePopWnd.h"

namespace DuiLib {
class CEditUI;
class CRichEditUI;
}  // namespace DuiLib

// The problem report: a description and a contact handed to the feedback service. The window
// stays open, with the user's text, until the service has taken it.
class CFeedbackWnd : public BasePopWnd {
 public:
  // Sends one report and calls done (on any thread) with whether the service took it.
  using Sender = std::function<void(const std::string& content, const std::string& contact,
                                    std::function<void(bool sent)> done)>;
  // Null restores the application logic's feedback task.
  static void SetSender(Sender sender);

  CFeedbackWnd();
  ~CFeedbackWnd() override;

  // "%d / 500" with the content's length in UTF-16 code units; the editor takes no more than
  // 500.
  static std::wstring CounterText(const std::wstring& content);

 protected:
  void InitWindow() override;
  DuiLib::LRESULT OnTimer(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                          bool& handled) override;
  bool OnSubmitClick(void* param);
  bool OnContentNotify(void* param);

 private:
  void OnSent(bool sent);

  DuiLib::CRichEditUI* _content = nullptr;
  DuiLib::CEditUI* _contact = nullptr;
  bool _sending = false;
  // The service's answer, set on the sending thread (0 none yet, 1 taken, 2 refused) and read by
  // the window's timer: a late answer after the window has gone lands in this shared state only.
  std::shared_ptr<std::atomic<int>> _answer;
};
