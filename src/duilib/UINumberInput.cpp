/*
 * Holds a number field to ASCII digits and shows the tip for a refused key. The validator runs
 * each change through WholeNumber, then trims zeros and length in place, so the line edit takes
 * over the corrected text and cursor. The tip is found by its name within the window, so showing
 * and hiding must use the same one.
 */
#include "duilib/UINumberInput.h"

#include "duilib/UIManager.h"
#include "duilib/UITipLabel.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace DuiLib {

namespace {

// 0 for a character that is no digit.
char16_t AsciiDigit(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode();
  // The full-width digits run in the same order as the ASCII ones, so '７' is 7 past '０' and
  // becomes '7'.
  if (c >= u'０' && c <= u'９') return static_cast<char16_t>(u'0' + (c.unicode() - u'０'));
  return 0;
}

}  // namespace

QString WholeNumber(const QString& text) {
  QString digits;
  for (QChar c : text) {
    const char16_t d = AsciiDigit(c);
    if (!d) return {};
    digits += QChar(d);
  }
  return digits;
}

// Reads the owner's text through _shown at each call, so that string must outlive the validator.
// Text equal to it passes even with other characters or more than _maxDigits.
QValidator::State CDigitsOnly::validate(QString& input, int& pos) const {
  // The owner's own text is taken as given; only what the user put in may be refused.
  if (input.isEmpty() || input == QString::fromStdWString(*_shown)) return Acceptable;
  const QString digits = WholeNumber(input);
  if (digits.isEmpty()) return Invalid;
  // Stops one short of the end, so "0000" becomes "0" and not an empty field. For "0042" it counts
  // 2, leaving "42".
  int zeros = 0;
  while (zeros + 1 < digits.size() && digits[zeros] == u'0') ++zeros;
  input = digits.mid(zeros, _maxDigits);
  // The cursor moves back by the zeros dropped: 4 in "0042" becomes 2. The clamp covers a cursor
  // that stood among those zeros or past the cut.
  pos = std::clamp(pos - zeros, 0, static_cast<int>(input.size()));
  return Acceptable;
}

void ShowNumberTip(QWidget* window, const QRect& field) {
  if (!window || !window->isVisible()) return;
  const CDuiString text = CPaintManagerUI::GetXmlText(kNumberTipTextId);
  if (text.IsEmpty()) return;
  ShowWindowTipAbout(WindowTip(window, QStringLiteral("number_tip"), true),
                     QString::fromStdWString(text), field);
}

void HideNumberTip(QWidget* window) {
  // Asks with false, and takes null to mean there is no tip to hide.
  if (QLabel* tip = window ? WindowTip(window, QStringLiteral("number_tip"), false) : nullptr)
    tip->hide();
}

}  // namespace DuiLib
