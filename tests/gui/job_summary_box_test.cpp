/*
 * Checks how the end of a job is reported: in a box beside the window, in a desktop notification
 * and, for entry names, in the progress window. The tests pass a JobSummary to the dialog, then
 * find the box by its object name among the dialog's children. A lambda set as notifier catches
 * the notification, so no session bus is needed there; the last test calls the real notifier with
 * no bus to reach.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include "mainwindow/pavek_tdlg_client.h"
#include "progress/t_install_window.h"
#include "qtui/desktop_notifier.h"
#include "scripted_ui.h"

namespace pavek {
namespace {

// Returns an equal summary on each call, so a test can change its own copy or take the expected
// text from a second one.
JobSummary aBackup() {
  JobSummary summary;
  summary.files = 3;
  summary.bytes = 2048;
  summary.disks = 1;
  summary.seconds = 5;
  summary.diskReleased = true;
  return summary;
}

// The box does not hold the window up; the notification goes out while the window is not the
// active one, in one line.
TEST(JobSummaryBox, ShownWithoutBlockingAndNotifiedWhenTheWindowIsInactive) {
  test::ScriptedUi ui;
  pavekTDLGClient dialog(ui);
  QStringList notified;
  dialog.setNotifier(
      [&notified](const QString& title, const QString& body) { notified << title << body; });
  dialog.show();
  dialog.showJobSummary(aBackup());
  auto* box = dialog.findChild<QMessageBox*>(QStringLiteral("jobSummary"));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(box->isModal());
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Backup terminé"));
  EXPECT_EQ(box->text(), QString::fromStdString(aBackup().text()));
  EXPECT_TRUE(box->text().endsWith(QStringLiteral("Vous pouvez retirer le disk.")));
  EXPECT_EQ(dialog.lastJobSummary(), box->text());
  // Whether the window is active depends on the platform, so the notification is checked only when
  // it is not.
  if (!dialog.window()->isActiveWindow()) {
    EXPECT_EQ(notified, (QStringList{QStringLiteral("Backup terminé"),
                                     QString::fromStdString(aBackup().line())}));
  }
  box->close();
  // Closing only schedules the box's deletion. Sending the deferred deletes here carries it out
  // without an event loop, so the lookup below finds nothing.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(dialog.findChild<QMessageBox*>(QStringLiteral("jobSummary")), nullptr);
}

// A name that is not UTF-8 is shown with those bytes escaped, as the command line shows it,
// in the end-of-job box and in the progress window.
TEST(JobSummaryBox, NamesThatAreNotUtf8AreShownEscaped) {
  test::ScriptedUi ui;
  pavekTDLGClient dialog(ui);
  dialog.show();
  JobSummary summary = aBackup();
  // Byte E9 followed by a plain "t" or "." cannot be UTF-8; decoding it directly would give
  // U+FFFD, which is ruled out below.
  summary.leftOut.push_back({"c:\\t\\latin1-\xe9t\xe9.sock", "une socket ne se sauvegarde pas"});
  dialog.showJobSummary(summary);
  auto* box = dialog.findChild<QMessageBox*>(QStringLiteral("jobSummary"));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->text().contains(QStringLiteral("c:\\t\\latin1-\\xe9t\\xe9.sock")))
      << box->text().toStdString();
  EXPECT_FALSE(box->text().contains(QChar(0xFFFD)));
  box->close();

  std::uint16_t flag = 0;
  TInstallWindow window(&flag);
  window.setEntry("c:\\t\\caf\xe9.txt");
  EXPECT_EQ(window.entry(), QStringLiteral("c:\\t\\caf\\xe9.txt"));
  // C3 A9 is valid UTF-8 for é, so it must come through as the letter, not as escapes.
  window.setEntry("c:\\t\\caf\xc3\xa9.txt");
  EXPECT_EQ(window.entry(), QString::fromUtf8("c:\\t\\café.txt"));
}

TEST(DesktopNotifier, WithoutASessionBusNothingIsShownAndNothingWaits) {
  const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  // The bus can also be found through a socket in the runtime directory, so clearing the address
  // alone would not hide it.
  qputenv("XDG_RUNTIME_DIR", "/nonexistent-runtime-dir");
  EXPECT_FALSE(DesktopNotifier::notify(QStringLiteral("Backup terminé"), QStringLiteral("...")));
  qputenv("DBUS_SESSION_BUS_ADDRESS", address);
  qputenv("XDG_RUNTIME_DIR", runtime);
  // qgetenv gives an empty array for an unset variable, so an empty value is unset again rather
  // than left defined as empty.
  if (address.isEmpty()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  if (runtime.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace pavek
