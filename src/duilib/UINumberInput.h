#pragma once

#include "duilib/CDuiString.h"

#include <QString>
#include <QValidator>

class QRect;
class QWidget;

namespace DuiLib {

// The text as ASCII digits when every character of it is a digit, ASCII or full-width (as a
// Chinese input method writes them); empty when any is not, or the text is empty.
QString WholeNumber(const QString& text);

// Keeps a number field a number: a change that would put anything but digits in is refused
// whole, and the line edit then puts back the text and the selection it had. Full-width digits
// go in as ASCII ones, leading zeros go, and the number is cut to the field's length, counted
// in digits.
class CDigitsOnly : public QValidator {
 public:
  // shown: the text the field shows before the change, as its control keeps it.
  CDigitsOnly(int maxDigits, const CDuiString* shown, QObject* parent)
      : QValidator(parent), _maxDigits(maxDigits), _shown(shown) {}
  int MaxDigits() const { return _maxDigits; }
  State validate(QString& input, int& pos) const override;

 private:
  int _maxDigits;
  const CDuiString* _shown;
};

// The short tip by a number field that refused a typed key: one per window, shown beside
// `field` (a rectangle in `window`'s coordinates), under it where that hides nothing, for a
// few seconds, or until the field loses the keys. Its words are the skin's: the text table's
// entry kNumberTipTextId; a skin without one shows no tip.
inline constexpr wchar_t kNumberTipTextId[] = L"number_field_tip";
void ShowNumberTip(QWidget* window, const QRect& field);
void HideNumberTip(QWidget* window);

}  // namespace DuiLib
