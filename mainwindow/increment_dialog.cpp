/*
 * Asks which drive holds the reference backup, or whether to go back to full backups. The
 * constructor builds the controls in reading order and connects the buttons. Each accepting button
 * stores its choice before closing the dialog, so choice() is settled by the time the dialog ends,
 * and the drive letter and the checksum option are read straight from the controls. A dialog that
 * is cancelled keeps the initial Choice::Cancel.
 */
#include "mainwindow/increment_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pavek {

IncrementDialog::IncrementDialog(const std::vector<std::string>& drives, const QString& current,
                                 QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("incrementDialog"));
  setWindowTitle(tr("Depuis un backup"));
  auto* layout = new QVBoxLayout(this);
  auto* about = new QLabel(tr("Les prochains backups ne sauveront que ce qui a changé depuis un "
                              "backup fait avec l'arbre. Choisissez le lecteur où insérer son "
                              "dernier disk ; pour une chaîne, choisissez le backup complet, puis "
                              "chaque incrémental dans l'ordre."),
                           this);
  about->setWordWrap(true);
  about->setMinimumWidth(420);
  layout->addWidget(about);
  // Without a reference this line is left out; the same test further down leaves out the button
  // that drops the reference.
  if (!current.isEmpty()) {
    auto* held = new QLabel(tr("Actuellement : %1").arg(current), this);
    held->setObjectName(QStringLiteral("currentReference"));
    layout->addWidget(held);
  }
  auto* label = new QLabel(tr("&Lecteur :"), this);
  drives_ = new QComboBox(this);
  drives_->setObjectName(QStringLiteral("referenceDrive"));
  for (const auto& d : drives) drives_->addItem(QString::fromStdString(d));
  label->setBuddy(drives_);
  layout->addWidget(label);
  layout->addWidget(drives_);
  checksum_ = new QCheckBox(tr("&Sommes de contrôle : relire les fichiers de même taille et de "
                               "même date (dates peu sûres)"),
                            this);
  checksum_->setObjectName(QStringLiteral("checksum"));
  layout->addWidget(checksum_);
  auto* buttons = new QDialogButtonBox(this);
  read_ = buttons->addButton(tr("Lire le &backup"), QDialogButtonBox::AcceptRole);
  read_->setObjectName(QStringLiteral("readReference"));
  // With no drive to pick, the read button is greyed and Choice::Drive cannot be reached by a
  // click.
  read_->setEnabled(!drives.empty());
  // full_ stays nullptr when no reference is held, so users of FullButton() must test it.
  if (!current.isEmpty()) {
    full_ = buttons->addButton(tr("Backup &complet"), QDialogButtonBox::DestructiveRole);
    full_->setObjectName(QStringLiteral("fullBackup"));
    connect(full_, &QPushButton::clicked, this, [this] {
      // Set before accept(), because accept() emits the signals whose slots may already ask for
      // choice().
      choice_ = Choice::Full;
      accept();
    });
  }
  QPushButton* cancel = buttons->addButton(tr("&Annuler"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("cancel"));
  connect(read_, &QPushButton::clicked, this, [this] {
    choice_ = Choice::Drive;
    accept();
  });
  // reject() leaves choice_ untouched, so it still reads Cancel.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);
}

bool IncrementDialog::checksum() const {
  return checksum_->isChecked();
}

void IncrementDialog::setChecksum(bool on) {
  checksum_->setChecked(on);
}

// Takes the third character of the entry: in "[-C-]" index 2 is "C", returned as 'c'. An empty
// combo box gives an empty text, hence 0.
char IncrementDialog::driveLetter() const {
  const QString entry = drives_->currentText();
  if (entry.size() < 3) return 0;
  // The range test after lowering keeps the cast to char exact: a letter outside a to z gives 0.
  const QChar c = entry.at(2).toLower();
  return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? static_cast<char>(c.unicode()) : 0;
}

}  // namespace pavek
