#pragma once

#include <QProxyStyle>

namespace pavek {

// Keeps dialog buttons in the order Yes, No and OK, Cancel on every desktop; some desktop
// styles would otherwise put the affirmative button last.
class DialogButtonOrderStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;

  // Wraps the application's current style (the application owns the new style).
  static void install();
};

}  // namespace pavek
