/*
 * Drives TerminalProgress through a fake terminal whose clock, width, output and byte counter are
 * plain fields, so time passes only when a test moves it and nothing sleeps. The tests start a job
 * with its total size, open and close items, then read the line directly or look at what reached
 * the screen. Percentages come from two places: the declared size of finished items, and the
 * growth of the byte counter inside the current one. Drawing is tied to pump ticks and to the
 * clock, so a test that expects a redraw must move the time before it pumps.
 */
#include "cli/terminal_progress.h"

#include <gtest/gtest.h>

#include <string>

namespace pavek::cli {
namespace {

using namespace std::chrono_literals;

// A terminal of our own: a hand-moved clock, a fixed width, what was written, and the bytes
// the "process" has written so far.
class FakeTerminal {
 public:
  // The callbacks capture this, so the terminal must outlive the progress and stay where it is.
  // Each test declares it first, which also destroys it last.
  TerminalProgress::Surroundings surroundings() {
    TerminalProgress::Surroundings s;
    s.now = [this] { return now; };
    s.columns = [this] { return columns; };
    // Drawing moves the same counter as real work does, so a progress that took its own text for
    // work would run ahead of the expected percentages.
    s.write = [this](std::string_view text) {
      screen += text;
      written += text.size();  // what the progress writes counts as the process's too
    };
    s.bytesWritten = [this] { return std::optional<std::uint64_t>(written); };
    return s;
  }
  // Enough pump ticks for the progress to look at the clock.
  static void pump(TerminalProgress& progress) {
    for (int i = 0; i < 1024; ++i) progress.tick();
  }

  std::chrono::steady_clock::time_point now{};
  int columns = 80;
  std::string screen;
  // Starting above zero shows that only growth counts: with a total of 1000, taking the counter's
  // absolute value would show 100 % at once.
  std::uint64_t written = 1000;
};

// A path is told apart by its end, so that is what stays: 14 characters in 10 columns become three
// dots and the last 7. With fewer than three columns, only dots fit.
TEST(TerminalProgressNames, AreMadeSafeAndCutFromTheLeft) {
  // A control character gives one question mark even when it takes two bytes, while broken UTF-8
  // gives one for each byte. The C1 literal is split because the hex escape would otherwise
  // swallow the digits 31 after it.
  struct Case {
    const char* name;
    std::size_t columns;
    const char* shown;
  } cases[] = {
      {"docs\\notes.txt", 40, "docs\\notes.txt"},
      {"docs\\notes.txt", 10, "...tes.txt"},
      {"r\xc3\xa9sum\xc3\xa9.txt", 8, "...\xc3\xa9.txt"},  // one column per character
      {"a\nb\rc\td", 40, "a?b?c?d"},
      {"\x1b[2Jwipe", 40, "?[2Jwipe"},
      {"bad\xff\xc3", 40, "bad??"},  // broken UTF-8
      {"c1\xc2\x9b"
       "31m",
       40, "c1?31m"},  // a C1 control character
      {"abcdef", 2, ".."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalProgress::fitName(c.name, c.columns), c.shown) << c.name;
  }
}

TEST(TerminalProgressLine, ShowsDiskNamePercentSpeedAndTimeLeft) {
  FakeTerminal terminal;
  TerminalProgress progress({true, false}, terminal.surroundings());
  progress.start(10'000'000);
  progress.beginItem("thesis\\ch1.tex", 4'000'000);
  terminal.now += 2s;
  // The byte counter has not moved by 4 MB here, so the 40 % comes from the size given to
  // beginItem, credited when the item ends.
  progress.endItem();
  progress.beginItem("thesis\\ch2.tex", 6'000'000);
  progress.setVolume(3);
  // 4 MB in 2 s: 2.0 MB/s, 6 MB left take 3 s.
  const std::string line = progress.line(79);
  EXPECT_EQ(line.substr(0, 24), "disk 3  thesis\\ch2.tex  ");
  EXPECT_NE(line.find("  40 %  2,0 Mo/s  reste 0:03"), std::string::npos) << line;
  EXPECT_LE(line.size(), 79u);

  progress.endItem();
  EXPECT_NE(progress.line(79).find("100 %"), std::string::npos);
}

TEST(TerminalProgressLine, AnItemThatWritesTwiceItsSizeMovesAtHalfThePace) {
  FakeTerminal terminal;
  TerminalProgress progress({true, false}, terminal.surroundings());
  progress.start(1000);
  // 600 bytes of the 2000 expected count as 300 of the item's 1000, hence 30 %.
  progress.beginItem("compressed.txt", 1000, 2000);  // a compressed copy, then the stored form
  terminal.written += 600;
  terminal.now += 200ms;
  FakeTerminal::pump(progress);
  EXPECT_NE(progress.line(79).find(" 30 %"), std::string::npos) << progress.line(79);
}

TEST(TerminalProgressLine, LongWorkShowsHoursAndNoSpeedBeforeHalfASecond) {
  FakeTerminal terminal;
  TerminalProgress progress({true, false}, terminal.surroundings());
  // After the first megabyte, done in one second, 3723 MB remain at 1 MB/s: 3600 + 120 + 3
  // seconds, or 1:02:03.
  progress.start(3'723'000'000ULL + 1'000'000);
  progress.beginItem("f", 1'000'000);
  EXPECT_NE(progress.line(79).find("0 %  -- Mo/s  reste --:--"), std::string::npos);
  terminal.now += 1s;
  progress.endItem();
  EXPECT_NE(progress.line(79).find("1,0 Mo/s  reste 1:02:03"), std::string::npos)
      << progress.line(79);
}

TEST(TerminalProgressLine, FitsTheTerminal) {
  FakeTerminal terminal;
  TerminalProgress progress({true, false}, terminal.surroundings());
  progress.start(100);
  progress.beginItem("a\\very\\long\\path\\to\\a\\file\\deep\\down\\in\\the\\tree.txt", 50);
  // 200 columns would hold this 52-character path and the figures, yet it must still be shortened:
  // the name has a limit besides the line's width.
  for (int width : {200, 60, 48}) {
    const std::string line = progress.line(width);
    EXPECT_LE(line.size(), static_cast<std::size_t>(width));
    EXPECT_NE(line.find("tree.txt"), std::string::npos) << width;
    EXPECT_NE(line.find("..."), std::string::npos) << width;
  }
  // Too narrow for a name: the figures alone, then only their beginning.
  EXPECT_EQ(progress.line(36), "disk 1  0 %  -- Mo/s  reste --:--");
  EXPECT_EQ(progress.line(12), "disk 1  0 % ");
}

TEST(TerminalProgressLine, MovesInsideALongFileByTheBytesWritten) {
  FakeTerminal terminal;
  TerminalProgress progress({true, false}, terminal.surroundings());
  progress.start(1000);
  progress.beginItem("big.bin", 1000);
  terminal.written += 600;
  terminal.now += 200ms;
  FakeTerminal::pump(progress);
  EXPECT_NE(progress.line(79).find(" 60 %"), std::string::npos) << progress.line(79);
  // Compression writes more than the file holds: the file never counts past its size.
  terminal.written += 5000;
  terminal.now += 200ms;
  FakeTerminal::pump(progress);
  EXPECT_NE(progress.line(79).find("100 %"), std::string::npos);
  // Ending an item that already counts in full must not add its size a second time.
  progress.endItem();
  EXPECT_NE(progress.line(79).find("100 %"), std::string::npos);
}

TEST(TerminalProgressDrawing, RedrawsInPlaceAFewTimesASecondAndClears) {
  FakeTerminal terminal;
  TerminalProgress progress({true, false}, terminal.surroundings());
  progress.start(100);
  progress.beginItem("one", 100);  // the first item is drawn at once
  const std::string first = terminal.screen;
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[0], '\r');
  EXPECT_EQ(first.find('\n'), std::string::npos);

  FakeTerminal::pump(progress);  // no time has passed
  EXPECT_EQ(terminal.screen, first);
  terminal.now += 150ms;
  FakeTerminal::pump(progress);
  EXPECT_GT(terminal.screen.size(), first.size());

  terminal.screen.clear();
  progress.clear();
  // One space covers each character after the leading carriage return, which takes no column. The
  // text is plain ASCII here, so bytes and columns agree.
  EXPECT_EQ(terminal.screen, "\r" + std::string(first.size() - 1, ' ') + "\r");
  terminal.screen.clear();
  progress.clear();  // nothing on the screen, nothing to do
  EXPECT_EQ(terminal.screen, "");
}

TEST(TerminalProgressDrawing, QuietShowsNothingAndVerboseNamesEachFile) {
  {
    FakeTerminal terminal;
    TerminalProgress quiet({false, false}, terminal.surroundings());
    EXPECT_FALSE(quiet.active());
    quiet.start(10);
    quiet.beginItem("a", 10);
    terminal.now += 1s;
    FakeTerminal::pump(quiet);
    quiet.endItem();
    quiet.clear();
    EXPECT_EQ(terminal.screen, "");
  }
  FakeTerminal terminal;
  {
    // The inner block destroys the progress before the screen is compared, so anything written at
    // its end would show too.
    TerminalProgress verbose({false, true}, terminal.surroundings());
    verbose.start(20);
    verbose.beginItem("dir\\a.txt", 10);
    terminal.now += 1s;
    FakeTerminal::pump(verbose);
    verbose.endItem();
    verbose.beginItem("dir\\b\x1b.txt", 10);
    verbose.endItem();
  }
  EXPECT_EQ(terminal.screen, "dir\\a.txt\ndir\\b?.txt\n");
}

TEST(TerminalProgressDrawing, ChoiceOfWhatToShow) {
  EXPECT_FALSE(TerminalProgress::choose(true, false).line);
  EXPECT_FALSE(TerminalProgress::choose(true, false).eachFile);
  EXPECT_TRUE(TerminalProgress::choose(false, true).eachFile);
}

}  // namespace
}  // namespace pavek::cli
