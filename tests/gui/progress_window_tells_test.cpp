/*
 * Checks what the progress display tells the user: the line of sizes, speed and time left, the
 * captions of the gauges, and the flag that a stop request sets. The window gets its clock and its
 * close question from the test as functions, so elapsed time and answers are exact and no real box
 * opens. The expected texts are French, with a decimal comma.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <deque>

#include "progress/led_gauge.h"
#include "progress/progress_figures.h"
#include "progress/t_install_window.h"

namespace pavek {
namespace {

TEST(ProgressFigures, SizesDurationsAndTheLine) {
  struct Case {
    std::uint64_t done, total;
    std::int64_t elapsedMs;
    const char* text;
  };
  constexpr std::uint64_t kMiB = 1024 * 1024;
  // In the third row 1 MiB in 2 s gives 512 Ko/s, and the 3 MiB left take 6 s. In the fifth, 3 MiB
  // done of 2 is cut to 2 before the speed is worked out, hence 2,0 Mo/s. In the last, 1024 MiB
  // are left at 1 MiB/s: 1024 s, or 17:04.
  const Case cases[] = {
      {0, 0, 0, "0 octets"},
      {512, 0, 5000, "512 octets - 102 octets/s"},  // no total: no time left
      {kMiB, 4 * kMiB, 2000, "1,0 Mo / 4,0 Mo - 512 Ko/s - reste 0:06"},
      {kMiB, 4 * kMiB, 500, "1,0 Mo / 4,0 Mo"},  // under a second: no speed yet
      {3 * kMiB, 2 * kMiB, 1000, "2,0 Mo / 2,0 Mo - 2,0 Mo/s - reste 0:00"},  // never past
      {kMiB, 1024 * kMiB + kMiB, 1000, "1,0 Mo / 1,00 Go - 1,0 Mo/s - reste 17:04"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressFigures::text(c.done, c.total, c.elapsedMs), QString::fromUtf8(c.text))
        << c.text;
  }
  EXPECT_EQ(ProgressFigures::duration(3723), QStringLiteral("1:02:03"));
  EXPECT_EQ(ProgressFigures::duration(59), QStringLiteral("0:59"));
  // 1536 bytes are 1.5 Ko, shown rounded to a whole 2.
  EXPECT_EQ(ProgressFigures::size(1536), QStringLiteral("2 Ko"));
}

TEST(TInstallWindow, GaugesAreNamedWithTheirValue) {
  TInstallWindow window(nullptr);
  auto* disk = dynamic_cast<LedGauge*>(window.addGauge(209, 20, 60, 232, 17, 2));
  auto* files = dynamic_cast<LedGauge*>(window.addGauge(209, 20, 90, 232, 17, 2));
  ASSERT_NE(disk, nullptr);
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(disk->captionText(), QString());  // none unless the owner names it
  disk->setRange(0, 100);
  disk->setValue(45);
  disk->setCaption("Disk");
  files->setRange(0, 5);
  files->setValue(2);
  files->setCaption("Fichiers");
  // A range up to 100 reads as a percentage, the range up to 5 as a count.
  EXPECT_EQ(disk->captionText(), QStringLiteral("Disk 45 %"));
  EXPECT_EQ(files->captionText(), QStringLiteral("Fichiers 2 / 5"));
  // A value past the maximum is told as the maximum: 9 of 5 reads 5 / 5.
  files->setValue(9);
  EXPECT_EQ(files->captionText(), QStringLiteral("Fichiers 5 / 5"));
}

TEST(TInstallWindow, TellsEntryDiskAndFiguresAndKeepsItsSize) {
  TInstallWindow window(nullptr);
  qint64 now = 0;
  // The clock is captured by reference, so assigning to now moves the window's time.
  window.setElapsedSource([&now] { return now; });
  EXPECT_EQ(window.diskText(), QString());
  EXPECT_EQ(window.figuresText(), QString());
  window.setEntry("c:\\docs\\lettre.txt");
  window.setDisk(2);
  window.setBytes(0, 4u << 20);
  now = 2000;
  window.setBytes(1u << 20, 4u << 20);
  EXPECT_EQ(window.entry(), QStringLiteral("c:\\docs\\lettre.txt"));
  EXPECT_EQ(window.diskText(), QStringLiteral("Disk 2"));
  EXPECT_EQ(window.figuresText(), QStringLiteral("1,0 Mo / 4,0 Mo - 512 Ko/s - reste 0:06"));
  window.create();
  QCoreApplication::processEvents();
  EXPECT_EQ(window.frameGeometry().size(), QSize(280, 150));  // the outer size, as ever
  // "Stop" sits under the lower gauge (y 90, 17 high), inside the window.
  const QRect stop = window.stopButton()->geometry();
  EXPECT_TRUE(window.rect().contains(stop));
  EXPECT_GE(stop.top(), 90 + 17);
  EXPECT_EQ(window.stopButton()->text(), QStringLiteral("&Stop"));
}

TEST(TInstallWindow, StopAndEscAskTheCloseQuestion) {
  std::uint16_t flag = 0;
  // Declared before the window, as its question refers to the answers and the counter until it is
  // destroyed.
  std::deque<bool> answers = {false, true, false, true};
  int asked = 0;
  TInstallWindow window(&flag, [&](QWidget*) {
    ++asked;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  });
  window.create();
  window.stopButton()->click();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(flag, 0);
  EXPECT_TRUE(window.isVisible());
  window.stopButton()->click();
  EXPECT_EQ(flag, 1);
  EXPECT_FALSE(window.isVisible());
  // A Yes hides the window but leaves it usable; it is shown again to receive the Esc key.
  window.show();
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_EQ(asked, 3);
  // The third answer, a No, clears the 1 that the earlier Yes left in the flag.
  EXPECT_EQ(flag, 0);
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_EQ(flag, 1);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace pavek
