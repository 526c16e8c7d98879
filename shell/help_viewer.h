#pragma once

#include <QUrl>
#include <QWidget>

class QPushButton;

namespace pavek {

class HelpBrowser;

// The help window: the pages of the program's help with back, forward and the contents. A
// window of its own, owned by no other window and never modal; asking for a page again
// brings the same window to the front.
class HelpViewer : public QWidget {
  Q_OBJECT

 public:
  HelpViewer();
  ~HelpViewer() override;

  void showContents();
  // A context number without a topic shows the viewer's own notice.
  void showTopic(int context);

  QUrl currentPage() const;
  // The title of the page shown.
  QString pageTitle() const;
  HelpBrowser* Browser() const { return browser_; }
  QPushButton* BackButton() const { return back_; }
  QPushButton* ForwardButton() const { return forward_; }
  QPushButton* ContentsButton() const { return contents_; }

 private:
  void present(const QUrl& page);
  void followTitle();

  HelpBrowser* browser_;
  QPushButton* contents_;
  QPushButton* back_;
  QPushButton* forward_;
};

}  // namespace pavek
