// Draws the main window and the progress window of a backup into PNG files in the folder
// given as the only argument, so that their look can be checked without a person at a screen.
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <cstdint>
#include <cstdio>
#include <string>

#include "mainwindow/list_box.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "platform/drive_table.h"
#include "progress/led_gauge.h"
#include "progress/t_install_window.h"
#include "shell/pavek_app.h"
#include "shell/sdi_dec_frame.h"

namespace {

// Runs the event loop for at least 300 ms, since no exec() is running here to deliver the layout,
// paint and queued events that the last change caused. Without it a picture could show the state
// before that change.
void settle() {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// grab() renders the widget itself rather than copying the screen, so a window lying over it does
// not get into the picture. A failed write is printed and returned, and the callers go on to the
// next picture.
bool save(QWidget& widget, const QString& path) {
  const bool ok = widget.grab().save(path, "PNG");
  std::printf("%s %s\n", ok ? "wrote" : "could not write", path.toLocal8Bit().constData());
  return ok;
}

// The main window at its own size and larger.
bool shootMainWindow(pavek::SDIDecFrame& frame, const QDir& folder) {
  bool ok = true;
  frame.show();
  settle();
  // Drive c browsed in docs, two items in the list.
  pavek::pavekTDLGClient& dialog = *frame.Client();
  const QList<QListWidgetItem*> drive =
      dialog.VolBrow()->findItems(QStringLiteral("[-c-]"), Qt::MatchExactly);
  // Without a drive c in the list this block is skipped, and the window is still drawn with what
  // it shows at start.
  if (!drive.isEmpty()) {
    dialog.VolBrow()->setCurrentItem(drive.front());
    dialog.DriveChanged();
    dialog.Commands().browsing().Revisit("c:\\docs");
    dialog.Commands().selection().AddEntry("c:\\docs\\", "lettre.txt");
    dialog.Commands().selection().AddEntry("c:\\docs\\rapports\\2026\\",
                                           "budget-annuel-du-service-comptabilite.ods");
    dialog.Commands().selection().AddEntry("c:\\", "[photos]");
  }
  settle();
  // save() stands on the left of && so that it runs even after an earlier picture failed; ok &&
  // save(...) would skip it.
  ok = save(frame, folder.filePath(QStringLiteral("main-window.png"))) && ok;
  frame.resize(frame.size() + QSize(320, 220));
  settle();
  ok = save(frame, folder.filePath(QStringLiteral("main-window-large.png"))) && ok;
  frame.resize(frame.minimumSizeHint());
  settle();
  return ok;
}

// The box at the end of a backup.
bool shootJobSummary(pavek::SDIDecFrame& frame, const QDir& folder) {
  bool ok = true;
  pavek::JobSummary summary;
  summary.files = 214;
  summary.bytes = 3'512'320;
  summary.disks = 3;
  summary.seconds = 95;
  summary.leftOut = {{"c:\\docs\\verrou.lck", "Permission non accordée"}};
  summary.diskReleased = true;
  // This call has to return while the box is still open, because the box is looked up by its
  // object name and grabbed afterwards.
  frame.Client()->showJobSummary(summary);
  settle();
  if (auto* box = frame.Client()->findChild<QWidget*>(QStringLiteral("jobSummary"))) {
    ok = save(*box, folder.filePath(QStringLiteral("end-of-backup.png"))) && ok;
    box->close();
  }
  return ok;
}

// The progress window of a backup and of a restore.
bool shootProgressWindows(const QDir& folder) {
  bool ok = true;
  // Both windows are given a pointer to this flag, so it is declared before them and outlives
  // them.
  std::uint16_t abortFlag = 0;
  pavek::TInstallWindow backup(&abortFlag);
  backup.setLine(2, 10, 10, "Backup en cours ...");
  backup.setLine(1, 14, 30, "Compression  ...");
  pavek::Gauge* disk = backup.addGauge(209, 20, 60, 232, 17, 2);
  disk->setRange(0, 100);
  disk->setLed(4, 80);
  disk->setValue(45);
  pavek::Gauge* files = backup.addGauge(209, 20, 90, 232, 17, 2);
  files->setRange(0, 5);
  files->setValue(2);
  disk->setCaption("Fichier");
  files->setCaption("Backup");
  backup.setEntry("c:\\docs\\rapports\\2026\\budget-annuel.ods");
  backup.setDisk(2);
  // A clock set by hand keeps the figures independent of how fast the run is. The lambda reads now
  // by reference: the first report is made at 0, the second at 4000 with 1,300,000 of 3,500,000
  // bytes done, about 37 %.
  qint64 now = 0;
  backup.setElapsedSource([&now] { return now; });
  backup.setBytes(0, 3'500'000);
  now = 4000;
  backup.setBytes(1'300'000, 3'500'000);
  backup.create();
  settle();
  ok = save(backup, folder.filePath(QStringLiteral("progress-window.png"))) && ok;

  pavek::TInstallWindow restore(&abortFlag);
  restore.setLine(2, 10, 10, "Restauration en cours ...");
  restore.setLine(1, 14, 28, "Décompression  ...");
  restore.setLine(3, 17, 44, "c:\\docs\\lettre.txt");
  pavek::Gauge* volume = restore.addGauge(209, 20, 70, 232, 17, 2);
  volume->setRange(0, 100);
  volume->setLed(4, 80);
  volume->setValue(70);
  pavek::Gauge* overall = restore.addGauge(209, 20, 90, 232, 17, 2);
  overall->setRange(0, 100);
  overall->setLed(4, 80);
  overall->setValue(30);
  volume->setCaption("Disk");
  overall->setCaption("Restore");
  restore.setDisk(1);
  restore.setElapsedSource([] { return qint64{3000}; });
  // 900,000 of 3,000,000 bytes is 30 %, the same share as the overall gauge above.
  restore.setBytes(900'000, 3'000'000);
  restore.create();
  settle();
  ok = save(restore, folder.filePath(QStringLiteral("progress-window-restore.png"))) && ok;
  return ok;
}

}  // namespace

// The exit status is 0 when no picture failed to be written, 1 when one did and 2 when no folder
// was given.
int main(int argc, char** argv) {
  pavek::pavekApp app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: pavek_screenshot OUTPUT_FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // Missing parent folders are made too, and an existing folder is accepted. If it cannot be made,
  // the saves fail and the status becomes 1.
  QDir().mkpath(folder);
  std::string error;
  pavek::DriveTable::setCurrent(pavek::DriveTable::fromEnvironment(&error));

  app.InitMainWindow();
  pavek::SDIDecFrame& frame = *app.MainWindow();
  bool ok = shootMainWindow(frame, QDir(folder));
  ok = shootJobSummary(frame, QDir(folder)) && ok;
  ok = shootProgressWindows(QDir(folder)) && ok;
  return ok ? 0 : 1;
}
