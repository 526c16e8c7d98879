#pragma once

#include <QTextBrowser>

namespace pavek {

// The text pane of the help viewer. A page that cannot be loaded shows a short notice with a
// way back to the contents, instead of an empty pane.
class HelpBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  explicit HelpBrowser(QWidget* parent = nullptr);

  QVariant loadResource(int type, const QUrl& name) override;
  // The page shown for a name that cannot be loaded.
  static QString missingPage(const QUrl& name);
};

}  // namespace pavek
