#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;

namespace pavek {

// The single-line input box: a title, a prompt, one edit field and OK / Cancel. maxChars is
// counted in bytes of UTF-8, the way the callers' buffers count it.
class InputBox : public QDialog {
  Q_OBJECT

 public:
  InputBox(QWidget* parent, const QString& title, const QString& prompt, const QString& initial,
           int maxChars, bool secret);

  QString text() const;
  QLineEdit* edit() const { return edit_; }
  QLabel* promptLabel() const { return prompt_; }

  // Runs the box modally for the whole application; nullopt when left with Cancel or Esc.
  static std::optional<QString> ask(QWidget* parent, const QString& title, const QString& prompt,
                                    const QString& initial, int maxChars, bool secret);

 private:
  QLabel* prompt_;
  QLineEdit* edit_;
};

}  // namespace pavek
