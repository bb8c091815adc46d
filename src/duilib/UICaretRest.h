#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace DuiLib {

// Text carets blink only for a while after the user's last key, click or focus change, then
// stay shown without blinking until the next one: a window left alone with a focused field
// lets the program sleep instead of waking twice a second to draw the caret.
class CCaretRest : public QObject {
 public:
  // Once per application, by the first native text field; later calls do nothing.
  static void Install();
  // How long carets keep blinking after the last input (tests shorten it).
  static void SetBlinkTime(std::chrono::milliseconds time);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CCaretRest();
  void Rest();

  QTimer _timer;
  QElapsedTimer _sinceInput;
  int _flashTime = 0;
  bool _resting = false;
};

}  // namespace DuiLib
