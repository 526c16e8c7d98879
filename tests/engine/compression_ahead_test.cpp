#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "archive_fixture.h"
#include "codec/huffman_codec.h"
#include "engine/ahead_window.h"
#include "engine/backup_run.h"
#include "engine/compression_ahead.h"

namespace pavek::test {
namespace {

// Lines of words from a small vocabulary: text that compresses, different for each seed.
Bytes words(std::size_t n, unsigned seed) {
  static const char* const kWords[] = {"alpha ", "beta ", "gamma ", "delta\n", "epsilon ",
                                       "zeta ",  "eta ",  "theta ", "iota ",   "kappa\n"};
  Bytes out;
  std::uint32_t x = seed * 2654435761u + 7;
  while (out.size() < n) {
    x = x * 1103515245u + 12345u;
    const char* w = kWords[(x >> 16) % 10];
    while (*w != 0 && out.size() < n) out.push_back(static_cast<std::uint8_t>(*w++));
  }
  return out;
}

class CompressionAheadTest : public ArchiveFixture {
 protected:
  // The volumes of a backup of items with the given options, the set identifier and the
  // status the end record gives of the catalogue's work file (its times) blanked.
  std::vector<Bytes> backUp(ArchiveOptions options, const std::vector<std::string>& items) {
    useDisks(1457664);
    ui = ScriptedUi();
    shelf->attach(ui);
    options.basePath = "a:\\pak.";
    options.driveLetter = 'a';
    BackupRun run(ui, options);
    const BackupOutcome outcome = run.run(items);
    EXPECT_EQ(outcome.end, BackupEnd::Completed);
    EXPECT_TRUE(outcome.finished);
    std::vector<Bytes> out = volumes();
    for (auto& v : out) {
      if (v.size() >= 2) v[0] = v[1] = 0;
    }
    // The end record closes with that status (30 bytes), its length, the count and "PEnd".
    if (!out.empty() && out.back().size() >= 40) {
      std::fill(out.back().end() - 40, out.back().end() - 10, 0);
    }
    return out;
  }
};

// Worker threads change nothing in the set: raw (the workers read the files ahead), with
// --compress (which stops at the first file that does not shrink) and with --compress-each;
// small files, files too large to be read whole (compressed ahead from the file), files too
// large to be worked on ahead, files that do not shrink (read whole, and not), and across
// several disks.
TEST_F(CompressionAheadTest, TheSetIsTheSameWithOneThreadOrMany) {
  std::vector<std::string> items;
  for (int i = 0; i < 40; ++i) {
    items.push_back(file("t/small-" + std::to_string(i) + ".txt", words(100 + 997 * i, i)));
  }
  items.push_back(file("t/large.txt", words(5 << 20, 99)));
  items.push_back(file("t/largest-whole.txt", words(CompressionAhead::kLargestReadWhole, 98)));
  items.push_back(file("t/above-whole.txt", words(CompressionAhead::kLargestReadWhole + 1, 96)));
  items.push_back(file("t/huge.txt", words(CompressionAhead::kLargestCompressed + 1, 97)));
  items.push_back(file("t/noise.bin", pattern(20000, 3)));
  items.push_back(file("t/large-noise.bin", pattern(CompressionAhead::kLargestReadWhole + 1, 4)));
  for (int i = 0; i < 20; ++i) {
    items.push_back(file("t/after-" + std::to_string(i) + ".txt", words(3000 + 50 * i, 50 + i)));
  }
  for (const std::string way : {"raw", "--compress", "--compress-each"}) {
    SCOPED_TRACE(way);
    ArchiveOptions options;
    options.tree = true;
    options.compress = way != "raw";
    options.compressEach = way == "--compress-each";
    ArchiveOptions one = options;
    one.threads = 1;
    const std::vector<Bytes> single = backUp(one, items);
    ASSERT_GT(single.size(), 1u);
    for (const unsigned threads : {2u, 4u, 8u}) {
      SCOPED_TRACE(threads);
      ArchiveOptions many = options;
      many.threads = threads;
      expectVolumes(backUp(many, items), single);
    }
  }
}

// The rule of which file a worker begins, step by step: after the writer has gone past files
// no worker had begun, the workers go on from the writer's next file (they once waited for
// ever there), and never more than the window beyond the writer.
TEST(AheadWindowTest, WorkersBeginFromTheWritersNextFileAndStayWithinTheWindow) {
  struct Step {
    const char* what;
    std::optional<std::size_t> writerTakes;  // else a worker asks for a file to begin
    std::optional<std::size_t> begun;        // what the worker is given
  };
  const Step steps[] = {
      {"first", std::nullopt, 0},
      {"second", std::nullopt, 1},
      {"third", std::nullopt, 2},
      {"the window is full", std::nullopt, std::nullopt},
      {"the writer takes 0", 0, std::nullopt},
      {"room for one", std::nullopt, 3},
      {"full again", std::nullopt, std::nullopt},
      {"the writer passes unbegun files", 6, std::nullopt},
      {"after the writer", std::nullopt, 7},
      {"then on", std::nullopt, 8},
      {"the writer takes the last", 9, std::nullopt},
      {"nothing is left", std::nullopt, std::nullopt},
  };
  AheadWindow window(10, 3, 1000);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.writerTakes) {
      window.writerTakes(*step.writerTakes);
    } else {
      EXPECT_EQ(window.begin(), step.begun);
    }
  }
}

TEST(AheadWindowTest, BytesAreAdmittedWithinTheBudgetOrAloneWhenLarger) {
  AheadWindow window(4, 4, 100);
  EXPECT_TRUE(window.admit(60));
  EXPECT_TRUE(window.admit(40));
  EXPECT_FALSE(window.admit(1));
  window.release(40);
  EXPECT_FALSE(window.admit(41));
  EXPECT_TRUE(window.admit(40));
  window.release(100);
  EXPECT_EQ(window.held(), 0u);
  EXPECT_TRUE(window.admit(250));  // alone, or never
  EXPECT_FALSE(window.admit(1));
  EXPECT_EQ(window.peak(), 250u);
}

// However many workers and files, the streams ready or in work never hold more than the
// budget, and each stream given out is the file's own.
TEST_F(CompressionAheadTest, TheStreamsHeldStayWithinTheBudget) {
  useDisks(1457664);
  constexpr std::uint64_t kBudget = 3 << 20;
  std::vector<std::string> items;
  std::vector<Bytes> contents;
  for (int i = 0; i < 24; ++i) {
    contents.push_back(words((700 << 10) + 4099 * i, 200 + i));
    items.push_back(file("m/f" + std::to_string(i), contents.back()));
  }
  items.push_back(file("m/noise", pattern(300000, 5)));
  contents.push_back(pattern(300000, 5));
  CompressionAhead ahead(items, 6, true, kBudget);
  std::size_t given = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i]);
    auto stream = ahead.take(items[i], {});
    if (!stream) continue;
    ++given;
    EXPECT_EQ(stream->sourceSize, contents[i].size());
    if (!stream->shrinks) {
      EXPECT_TRUE(stream->bytes.empty());
      continue;
    }
    Bytes back;
    std::uint64_t length = 0;
    CodecHooks hooks;
    hooks.bytes = [&](std::span<const std::uint8_t> b) {
      back.insert(back.end(), b.begin(), b.end());
    };
    ASSERT_EQ(ExpandMemoryToNothing(stream->bytes, length, hooks), CodecResult::Done);
    EXPECT_TRUE(back == contents[i]);
  }
  EXPECT_EQ(given, ahead.made());
  EXPECT_LE(ahead.peakHeld(), kBudget);
}

// Reading ahead for a backup that keeps attributes, whose items may be pipes or devices, and
// compressing ahead: a worker never opens one (an open of a pipe lets a writer waiting on it
// go on, an open of a device does what its driver does), and still reads the regular files
// around it.
TEST_F(CompressionAheadTest, ReadingAheadNeverOpensAPipe) {
  useDisks(1457664);
  for (const auto work : {CompressionAhead::Work::Read, CompressionAhead::Work::Compress}) {
    const bool reading = work == CompressionAhead::Work::Read;
    SCOPED_TRACE(reading ? "read" : "compress");
    const std::string dir = reading ? "k" : "z";
    const std::vector<std::string> items = {file(dir + "/a", pattern(5000, 1)),
                                            "c:\\" + dir + "\\pipe",
                                            file(dir + "/b", pattern(6000, 2))};
    const std::string pipe = source.join(dir + "/pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A writer waits in open() until some reader opens the pipe.
    std::atomic<bool> opened{false};
    std::atomic<pid_t> waiter{0};
    std::thread writer([&] {
      waiter = static_cast<pid_t>(::syscall(SYS_gettid));
      const int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
      opened = true;
      if (fd >= 0) ::close(fd);
    });
    // Whatever happens, the writer is let go at the end.
    struct Release {
      const std::string& pipe;
      std::thread& writer;
      ~Release() {
        const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer.join();
        if (reader >= 0) ::close(reader);
      }
    } release{pipe, writer};
    // Until it is in that open(), as the kernel tells.
    const auto inOpen = [&] {
      if (waiter == 0) return false;
      std::ifstream in("/proc/self/task/" + std::to_string(waiter.load()) + "/syscall");
      long number = -1;
      in >> number;
      return number == SYS_openat || number == SYS_open;
    };
    for (int i = 0; i < 2000 && !inOpen(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(inOpen());
    {
      CompressionAhead ahead(items, 2, true, CompressionAhead::kBudget, work, reading);
      // The writer takes only what is made already: the two files, the pipe between them
      // looked at meanwhile.
      for (int i = 0; i < 5000 && ahead.made() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      const auto a = ahead.take(items[0], {});
      EXPECT_FALSE(ahead.take(items[1], {}));
      const auto b = ahead.take(items[2], {});
      ASSERT_TRUE(a && b);
      EXPECT_EQ(a->sourceSize, 5000u);
      EXPECT_EQ(b->sourceSize, 6000u);
      if (reading) {
        EXPECT_TRUE(a->bytes == pattern(5000, 1));
        EXPECT_TRUE(b->bytes == pattern(6000, 2));
      }
    }
    EXPECT_FALSE(opened) << "a worker opened the pipe";
  }
}

}  // namespace
}  // namespace pavek::test
