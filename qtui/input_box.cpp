/*
 * Asks for one line of text whose length is limited in UTF-8 bytes rather than characters. The
 * constructor trims the initial text to the limit, and a validator then holds typing to it; ask
 * runs the dialog modally and reads the field before the box is destroyed.
 */
#include "qtui/input_box.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>

namespace pavek {

namespace {

// Refuses text that would not fit the caller's byte buffer, so the ninth character of an
// eight-character field cannot be typed, and an accented letter counts for its two bytes.
class Utf8LengthValidator : public QValidator {
 public:
  Utf8LengthValidator(int maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}
  State validate(QString& input, int&) const override {
    // Invalid rather than Intermediate makes the line edit refuse the keystroke outright.
    return input.toUtf8().size() <= maxBytes_ ? Acceptable : Invalid;
  }

 private:
  int maxBytes_;
};

// Drops characters from the end until the bytes fit: "éé" takes 4 bytes, so a limit of 3 leaves
// "é".
QString fitted(const QString& text, int maxBytes) {
  QString out = text;
  while (out.toUtf8().size() > maxBytes) out.chop(1);
  return out;
}

}  // namespace

InputBox::InputBox(QWidget* parent, const QString& title, const QString& prompt,
                   const QString& initial, int maxChars, bool secret)
    : QDialog(parent), prompt_(new QLabel(prompt, this)), edit_(new QLineEdit(this)) {
  setWindowTitle(title);
  // A negative limit becomes 0; fitted would otherwise never end, as even empty text is longer
  // than a negative size.
  const int limit = std::max(0, maxChars);
  prompt_->setTextFormat(Qt::PlainText);
  // Counts characters, so it is only a coarse bound; the validator below enforces the bytes, and
  // at limit 0 it refuses any text.
  edit_->setMaxLength(std::max(1, limit));
  edit_->setValidator(new Utf8LengthValidator(limit, edit_));
  edit_->setText(fitted(initial, limit));
  edit_->selectAll();
  if (secret) edit_->setEchoMode(QLineEdit::Password);
  prompt_->setBuddy(edit_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt_);
  layout->addWidget(edit_);
  layout->addWidget(buttons);
  setMinimumWidth(edit_->fontMetrics().averageCharWidth() * 40);
}

QString InputBox::text() const {
  return edit_->text();
}

std::optional<QString> InputBox::ask(QWidget* parent, const QString& title, const QString& prompt,
                                     const QString& initial, int maxChars, bool secret) {
  InputBox box(parent, title, prompt, initial, maxChars, secret);
  box.setWindowModality(Qt::ApplicationModal);
  // Cancel gives nullopt, while OK on an empty field gives an empty string, so callers can tell
  // them apart.
  if (box.exec() != QDialog::Accepted) return std::nullopt;
  return box.text();
}

}  // namespace pavek
