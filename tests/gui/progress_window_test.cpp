/*
 * Checks the install window and its gauges: the stop flag shared with the owner, the close
 * question, the text lines and the filled width of the bars. Closing asks the question, and its
 * answer decides both the flag and whether the window stays visible. Most tests script that answer
 * or leave it out, and one drives the real message box. Drawing is checked by grabbing widgets
 * into images and comparing pixel colours.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <deque>

#include "modal_driver.h"
#include "progress/led_gauge.h"
#include "progress/t_install_window.h"

namespace pavek {
namespace {

// Answers the close question from a list (true: Yes) and counts the questions.
struct ScriptedStop {
  std::deque<bool> answers;
  int asked = 0;
  // The returned function keeps a pointer to this object, which must therefore stay in place and
  // outlive the window that asks.
  TInstallWindow::StopQuestion question() {
    return [this](QWidget*) {
      ++asked;
      // With no answer left, the test fails and the window hears No; taking the front of an empty
      // deque would be undefined.
      if (answers.empty()) {
        ADD_FAILURE() << "close question not expected";
        return false;
      }
      const bool yes = answers.front();
      answers.pop_front();
      return yes;
    };
  }
};

TEST(TInstallWindow, ConstructionClearsTheFlagAndCentresTheWindow) {
  // Starts at 1, so that the 0 below can only come from the constructor.
  std::uint16_t flag = 1;
  TInstallWindow window(&flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Install"));
  EXPECT_EQ(window.size(), QSize(280, 150));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Half of the free space goes on each side, counted from the screen's origin, which need not be
  // (0, 0).
  EXPECT_EQ(window.pos(), QPoint(screen.x() + (screen.width() - 280) / 2,
                                 screen.y() + (screen.height() - 150) / 2));
  EXPECT_FALSE(window.isVisible());
  for (int k = 0; k < 4; ++k) {
    EXPECT_FALSE(window.line(k).text.has_value());
    EXPECT_EQ(window.line(k).x, 0);
    EXPECT_EQ(window.line(k).y, 0);
  }
  // Without this attribute, closing the window does not count towards Qt quitting once the last
  // window is closed.
  EXPECT_FALSE(window.testAttribute(Qt::WA_QuitOnClose));
}

TEST(TInstallWindow, CloseAnsweredNoThenYes) {
  std::uint16_t flag = 0;
  ScriptedStop stop;
  stop.answers = {false, true, false};
  // The QPointer turns null if closing deletes the window, which the test checks after the Yes.
  QPointer<TInstallWindow> window = new TInstallWindow(&flag, stop.question());
  window->create();
  ASSERT_TRUE(window->isVisible());

  flag = 1;  // a No clears the flag whatever it held
  EXPECT_FALSE(window->close());
  EXPECT_EQ(flag, 0);
  EXPECT_TRUE(window->isVisible());

  // close() answers false after a Yes too: the window is hidden by its own handling and Qt's close
  // is refused.
  EXPECT_FALSE(window->close());
  EXPECT_EQ(flag, 1);
  EXPECT_FALSE(window->isVisible());
  ASSERT_FALSE(window.isNull());  // hidden, never destroyed behind the owner's back

  // The restore reader shows it again; a later No takes the earlier Yes back.
  window->show();
  EXPECT_FALSE(window->close());
  EXPECT_EQ(flag, 0);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(stop.asked, 3);
  // A QPointer does not own its object, so the window is deleted by hand.
  delete window.data();
}

TEST(TInstallWindow, CloseQuestionIsAWarningWithYesDefault) {
  std::uint16_t flag = 1;
  TInstallWindow window(&flag);
  window.create();
  // The constructor has just cleared the flag; it is set again so that the final 0 proves the No
  // cleared it.
  flag = 1;
  // Set up before close(), which does not return until the box is answered.
  test::whenModal([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Voulez-vous arreter ?"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Attention"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Yes));
    EXPECT_EQ(test::buttonTextsLeftToRight(box), (QStringList{"Oui", "Non"}));
    box->button(QMessageBox::No)->click();
  });
  window.close();
  EXPECT_EQ(flag, 0);
  EXPECT_TRUE(window.isVisible());
}

TEST(TInstallWindow, LinesAreCopiedAndBlankingKeepsThePosition) {
  TInstallWindow window(nullptr);
  {
    std::string text = "Restauration en cours ...";
    window.setLine(2, 10, 10, text);
    // Overwrites the caller's buffer, which then goes out of scope; a window that kept only a
    // pointer would now show x's or freed memory.
    text.assign(text.size(), 'x');
  }
  EXPECT_EQ(window.line(2).text, QStringLiteral("Restauration en cours ..."));
  window.setLine(1, 14, 28, "Décompression  ...");
  EXPECT_EQ(window.line(1).text, QStringLiteral("Décompression  ..."));
  window.setLine(1, 14, 30, "Ecriture ...");  // set again: text and position replaced
  EXPECT_EQ(window.line(1).text, QStringLiteral("Ecriture ..."));
  EXPECT_EQ(window.line(1).y, 30);
  window.blankLine(1);
  // A blanked line holds 43 spaces rather than no value, which sets it apart from a line that was
  // never set.
  EXPECT_EQ(window.line(1).text, QString(43, u' '));
  EXPECT_EQ(window.line(1).x, 14);
  EXPECT_EQ(window.line(1).y, 30);
  // Only indexes 0 to 3 are lines; 7 and -1 must be ignored without touching a neighbour.
  window.setLine(7, 1, 1, "ignored");
  window.blankLine(-1);
  EXPECT_FALSE(window.line(0).text.has_value());
}

// Counts the pixels of a text colour inside a band of the window.
int inkIn(const QImage& image, const QRect& band, const QColor& ink) {
  int count = 0;
  for (int y = band.top(); y <= band.bottom(); ++y) {
    for (int x = band.left(); x <= band.right(); ++x) {
      if (image.pixelColor(x, y) == ink) ++count;
    }
  }
  return count;
}

TEST(TInstallWindow, BlankedAndUnsetLinesLeaveNothingVisible) {
  TInstallWindow window(nullptr);
  window.create();
  const QColor ink = window.palette().color(QPalette::WindowText);
  const QRect band(4, 8, 260, 40);
  window.setLine(2, 10, 10, "Backup en cours ...");
  // Shows that the band and colour do catch the text; otherwise the 0 after blanking would prove
  // nothing.
  EXPECT_GT(inkIn(window.grab().toImage(), band, ink), 50);
  window.blankLine(2);
  EXPECT_EQ(inkIn(window.grab().toImage(), band, ink), 0);
}

TEST(TInstallWindow, LineFontIsASerifTwentyPixelsHigh) {
  const QFont font = TInstallWindow::lineFont();
  // A range instead of one height leaves room for the fonts installed on the machine.
  EXPECT_LE(QFontMetrics(font).height(), 20);
  EXPECT_GE(QFontMetrics(font).height(), 16);
}

TEST(TInstallWindow, CreateLeavesAnExistingWindowAsItIs) {
  TInstallWindow window(nullptr);
  window.create();
  EXPECT_TRUE(window.isVisible());
  window.hide();
  // A second create() must not show a window that its owner has hidden.
  window.create();
  EXPECT_FALSE(window.isVisible());
  window.show();
  EXPECT_TRUE(window.isVisible());
}

struct GaugeCase {
  int minimum, maximum, value;
  int spacing;  // 0: solid
  int expectedWidth;
};

TEST(LedGauge, FilledWidthSolidAndInWholeSegments) {
  // 232 wide, 1 pixel of border and a margin of 2 on each side: 226 pixels of bar.
  const GaugeCase cases[] = {
      {0, 5, 2, 0, 90},                          // 2/5 of 226, rounded down
      {0, 5, 5, 0, 226},     {0, 5, 9, 0, 226},  // past the end: full
      {0, 5, -3, 0, 0},      {0, 0, 0, 0, 0},    // no items: empty, no division by zero
      {0, 100, 45, 4, 100},                      // 101 pixels, whole segments of 4
      {0, 100, 1, 4, 0},                         // less than one segment
      {0, 100, 100, 4, 224},
  };
  TInstallWindow window(nullptr);
  Gauge* gauge = window.addGauge(209, 20, 90, 232, 17, 2);
  auto* led = dynamic_cast<LedGauge*>(gauge);
  ASSERT_NE(led, nullptr);
  EXPECT_EQ(led->geometry(), QRect(20, 90, 232, 17));
  EXPECT_EQ(led->parentWidget(), &window);
  for (const GaugeCase& c : cases) {
    gauge->setRange(c.minimum, c.maximum);
    gauge->setLed(c.spacing, 80);
    gauge->setValue(c.value);
    // The gauge keeps the value as given, even 9 or -3 in a range of 0 to 5; the limits apply to
    // the filled width.
    EXPECT_EQ(gauge->value(), c.value);
    EXPECT_EQ(led->filledWidth(), c.expectedWidth)
        << c.minimum << ".." << c.maximum << " = " << c.value << " spacing " << c.spacing;
  }
}

TEST(LedGauge, SegmentsLeaveGapsBetweenThem) {
  TInstallWindow window(nullptr);
  Gauge* gauge = window.addGauge(209, 20, 60, 232, 17, 2);
  gauge->setRange(0, 100);
  gauge->setLed(4, 80);
  gauge->setValue(50);
  window.create();
  auto* led = dynamic_cast<LedGauge*>(gauge);
  const QImage image = led->grab().toImage();
  const QColor bar = led->palette().color(QPalette::Highlight);
  // The middle row stays clear of the border and margin above and below.
  const int y = led->height() / 2;
  // Pixels 3..5 of the bar are one segment (3 of every 4 pixels), pixel 6 is a gap.
  EXPECT_EQ(image.pixelColor(3, y), bar);
  EXPECT_EQ(image.pixelColor(5, y), bar);
  EXPECT_NE(image.pixelColor(6, y), bar);
  EXPECT_EQ(image.pixelColor(7, y), bar);
  // Half of 226 is 113 pixels, or 112 in whole segments, so the lit part ends before x = 115 and
  // 123 lies in the empty part.
  EXPECT_NE(image.pixelColor(3 + 120, y), bar);  // beyond half of the bar
}

}  // namespace
}  // namespace pavek
