#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace pavek {

// "Depuis un backup..." : the drive whose last disk holds the set the next backups follow, or
// back to full backups.
class IncrementDialog : public QDialog {
  Q_OBJECT

 public:
  enum class Choice { Cancel, Drive, Full };

  // drives: the window's drive entries ("[-a-]"); current: the reference held, if any
  // (shown, and "Backup complet" offered).
  IncrementDialog(const std::vector<std::string>& drives, const QString& current,
                  QWidget* parent = nullptr);

  Choice choice() const { return choice_; }
  // The lower-case letter of the drive chosen; 0 when none is.
  char driveLetter() const;
  // "Sommes de contrôle": files of the same size and times are read again and compared.
  bool checksum() const;
  void setChecksum(bool on);
  QCheckBox* Checksum() const { return checksum_; }
  QComboBox* Drives() const { return drives_; }
  QPushButton* ReadButton() const { return read_; }
  // Only while a reference is held; nullptr otherwise.
  QPushButton* FullButton() const { return full_; }

 private:
  QComboBox* drives_ = nullptr;
  QCheckBox* checksum_ = nullptr;
  QPushButton* read_ = nullptr;
  QPushButton* full_ = nullptr;
  Choice choice_ = Choice::Cancel;
};

}  // namespace pavek
