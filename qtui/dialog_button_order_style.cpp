/*
 * Overrides a single style hint, the dialog button layout, and leaves the others to the wrapped
 * style. A second install does nothing, so proxies never stack.
 */
#include "qtui/dialog_button_order_style.h"

#include <QApplication>
#include <QDialogButtonBox>

namespace pavek {

int DialogButtonOrderStyle::styleHint(StyleHint hint, const QStyleOption* option,
                                      const QWidget* widget, QStyleHintReturn* returnData) const {
  if (hint == SH_DialogButtonLayout) return QDialogButtonBox::WinLayout;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void DialogButtonOrderStyle::install() {
  if (dynamic_cast<DialogButtonOrderStyle*>(QApplication::style()) != nullptr) return;
  // Wrapped by name, so the proxy gets its own base style; setStyle may delete the current one.
  QApplication::setStyle(new DialogButtonOrderStyle(QApplication::style()->name()));
}

}  // namespace pavek
