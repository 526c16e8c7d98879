/*
 * Puts the program's questions on screen as Qt dialogs and turns what the user did back into plain
 * answers. Message boxes and disk requests meet in runBox, and both file dialogs in runFileDialog,
 * so the button, Esc and path rules each stand in one place. Text enters through fromUtf8, and a
 * chosen file leaves through answerPath as a DOS path where a drive covers it. Between calls the
 * object keeps only where file dialogs start, whom to tell of a chosen folder, and whether the
 * wait cursor is up.
 */
#include "qtui/qt_ui_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "platform/current_directories.h"
#include "platform/dos_path.h"
#include "platform/shown_bytes.h"
#include "progress/t_install_window.h"
#include "qtui/file_filter.h"
#include "qtui/input_box.h"
#include "qtui/throttled_pump.h"

namespace pavek {

namespace {

// Texts name files: bytes that are not UTF-8 are shown escaped, as the command line shows them.
QString fromUtf8(std::string_view text) {
  // The size is passed along so that text after an embedded zero byte is kept.
  const std::string shown = ShownBytes::escaped(text);
  return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

// There is no default case, so a compiler can warn when Icon gains a value; None leaves the switch
// and becomes NoIcon.
QMessageBox::Icon qtIcon(Icon icon) {
  switch (icon) {
    case Icon::Warning:
      return QMessageBox::Warning;
    case Icon::Question:
      return QMessageBox::Question;
    case Icon::Stop:
      return QMessageBox::Critical;
    case Icon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

// Runs one application-modal box; a box left without a button (Esc, the close box) answers
// what Esc means for its buttons.
Answer runBox(const QString& text, const QString& caption, Buttons buttons,
              QMessageBox::Icon icon) {
  // These presets serve Buttons::Ok; each branch below changes only what differs, so OkCancel
  // keeps Ok as the button Enter presses.
  QMessageBox::StandardButtons set = QMessageBox::Ok;
  QMessageBox::StandardButton first = QMessageBox::Ok;
  Answer escape = Answer::Ok;
  if (buttons == Buttons::OkCancel) {
    set = QMessageBox::Ok | QMessageBox::Cancel;
    escape = Answer::Cancel;
  } else if (buttons == Buttons::YesNo) {
    set = QMessageBox::Yes | QMessageBox::No;
    first = QMessageBox::Yes;
    escape = Answer::No;
  } else if (buttons == Buttons::YesAllNo) {
    set = QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No;
    first = QMessageBox::Yes;
    escape = Answer::No;
  }
  QMessageBox box(icon, caption, text, set, QApplication::activeWindow());
  // Qt would otherwise guess the format, and a file name that looks like markup would be rendered
  // instead of shown.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.setDefaultButton(first);
  box.exec();
  // With no clicked button the lookup gives NoButton, which lands in the default case: a YesAllNo
  // box then answers No, never All.
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
      return Answer::Ok;
    case QMessageBox::Cancel:
      return Answer::Cancel;
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    case QMessageBox::YesToAll:
      return Answer::All;
    default:
      return escape;
  }
}

// Builds a DOS path from the current drive and its directory, which has no leading backslash:
// drive c with "DOS" gives "c:\DOS", and a root gives "c:\". When that has no host path, or the
// folder does not exist, the home directory is used.
QString browsedDirectory() {
  const CurrentDirectories& current = CurrentDirectories::instance();
  const char drive = current.currentDrive();
  const std::string dos = std::string(1, drive) + ":\\" + current.currentDirectory(drive);
  const std::optional<std::string> host = DosPath::toHost(dos);
  if (host && QDir(QString::fromStdString(*host)).exists()) return QString::fromStdString(*host);
  return QDir::homePath();
}

}  // namespace

// The function is stored, not its result, so each file dialog starts from the directory that is
// current when it opens.
QtUiServices::QtUiServices() : startDirectory_(&browsedDirectory) {}

Answer QtUiServices::messageBox(std::string_view text, std::string_view caption, Buttons buttons,
                                Icon icon) {
  return runBox(fromUtf8(text), fromUtf8(caption), buttons, qtIcon(icon));
}

std::optional<std::string> QtUiServices::inputBox(std::string_view title, std::string_view prompt,
                                                  std::string_view initial, int maxChars,
                                                  bool secret) {
  const std::optional<QString> answer =
      InputBox::ask(QApplication::activeWindow(), fromUtf8(title), fromUtf8(prompt),
                    fromUtf8(initial), maxChars, secret);
  // nullopt means the box was cancelled; an empty field accepted with OK comes back as an empty
  // string, so callers must tell the two apart.
  if (!answer) return std::nullopt;
  return answer->toStdString();
}

std::optional<std::string> QtUiServices::openFileDialog(std::string_view filter) {
  return runFileDialog(filter, false);
}

std::optional<std::string> QtUiServices::saveFileDialog(std::string_view filter) {
  return runFileDialog(filter, true);
}

std::optional<std::string> QtUiServices::runFileDialog(std::string_view filter, bool save) {
  QFileDialog dialog(QApplication::activeWindow(), QString(), startDirectory());
  // Qt's own dialog, so that the answer is a real path under a drive and the filters ignore
  // letter case the same way on every desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // AnyFile accepts a name that does not exist yet, which saving needs; when opening, the caller
  // must still expect a missing file.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(nameFiltersFromDos(filter));
  dialog.setWindowModality(Qt::ApplicationModal);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  // Reported only after an accepted choice, and as a host folder, while the return value may be a
  // DOS path. The test matters because calling an empty std::function throws.
  if (folderChosen_) folderChosen_(QFileInfo(files.front()).absolutePath());
  return answerPath(files.front());
}

// cleanPath resolves "..", "." and doubled slashes first, so "/a/b/../x" is looked up among the
// drives as "/a/x".
std::string QtUiServices::answerPath(const QString& hostPath) {
  const std::string host = QDir::cleanPath(hostPath).toStdString();
  if (std::optional<std::string> dos = DosPath::fromHost(host)) return *dos;
  return host;
}

// The volume number and the drive are not used; the text alone has to say which disk is wanted.
// Any set of buttons but OkCancel is reduced to a lone Ok.
Answer QtUiServices::requestDisk(std::string_view text, int, char, Buttons buttons) {
  // Only the first-disk request of a backup offers Cancel, and it carries the warning icon.
  const QMessageBox::Icon icon =
      buttons == Buttons::OkCancel ? QMessageBox::Warning : QMessageBox::NoIcon;
  return runBox(fromUtf8(text), QCoreApplication::translate("pavek::QtUiServices", "Requete"),
                buttons == Buttons::OkCancel ? Buttons::OkCancel : Buttons::Ok, icon);
}

void QtUiServices::pumpMessages() {
  ThrottledPump::pump();
}

std::unique_ptr<ProgressWindow> QtUiServices::makeProgressWindow(std::uint16_t* abortFlag) {
  return std::make_unique<TInstallWindow>(abortFlag);
}

void QtUiServices::setWaitCursor(bool on) {
  // Like the system's pointer: one call shows the hourglass, one call brings the arrow back.
  if (on == waitCursor_) return;
  // Qt stacks override cursors, and each one set needs its own restore. With this flag the calls
  // on, on, off set one and restore one, so the arrow returns.
  waitCursor_ = on;
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void QtUiServices::setStartDirectory(StartDirectory startDirectory) {
  // An empty function brings back the default, so startDirectory() can call the member without
  // testing it.
  startDirectory_ = startDirectory ? std::move(startDirectory) : StartDirectory(&browsedDirectory);
}

QString QtUiServices::startDirectory() const {
  return startDirectory_();
}

}  // namespace pavek
