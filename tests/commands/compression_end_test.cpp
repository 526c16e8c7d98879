/*
 * Backs up a few files with compression on and checks which of them are stored compressed, what
 * the closing message says and what the recorded outcome holds. The file that does not shrink is
 * made by noise(), which starts from a fixed seed and so gives the same bytes on every run. One
 * test puts files after it and expects a message; the other expects silence.
 */
#include <gtest/gtest.h>

#include "command_fixture.h"

namespace pavek::test {
namespace {

const std::string kFirstDisk = "Veuillez insérer le premier disk .";

// Bytes no static order-0 code makes shorter.
Bytes noise(std::size_t n) {
  Bytes bytes(n);
  std::uint32_t seed = 12345;
  for (auto& b : bytes) {
    // The unsigned product wraps modulo 2^32, so the sequence is fixed. Bits 23 to 30 are taken
    // because the low bits of such a generator repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 23);
  }
  return bytes;
}

class CompressionEndTest : public CommandFixture {};

// Compression is tried until a file does not shrink, as the set rule says; the end of the
// backup names that file, when files came after it.
TEST_F(CompressionEndTest, TheFileThatEndedCompressionIsNamedAtTheEnd) {
  useDisks(64 * 1024);
  file("a.txt", 3000, 1);
  file("b.gz", noise(3000));
  file("c.txt", 3000, 2);
  file("d.txt", 3000, 3);
  add("c:\\", {"a.txt", "b.gz", "c.txt", "d.txt"});
  view.optionStates.compress = true;
  ui.expectDisk(kFirstDisk);
  ui.expectMessage(
      "La compression s'est arrêtée au fichier\nc:\\b.gz\nqui ne se réduisait pas : les 2 "
      "fichiers suivants ont été stockés sans compression.");
  commands->backup().Backup();
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_EQ(ui.prompts().back().caption, "Backup");
  const ReadBack set = readBack();
  ASSERT_EQ(set.entries.size(), 4u);
  // 1 for a.txt, which shrank. b.gz is itself stored with 0, and so are the two files after it.
  const int methods[] = {1, 0, 0, 0};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(set.entries[i].locator.method, methods[i]);
  const auto& outcome = commands->backup().lastOutcome();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->compressionEndedBy, std::optional<std::string>("c:\\b.gz"));
  // Counts c.txt and d.txt but not b.gz, in step with the 2 of the message.
  EXPECT_EQ(outcome->rawAfterCompression, 2u);
}

TEST_F(CompressionEndTest, NothingIsSaidWhenNoFileCameAfterOrCompressionNeverEnded) {
  useDisks(64 * 1024);
  file("a.txt", 3000, 1);
  file("z.gz", noise(3000));
  add("c:\\", {"a.txt", "z.gz"});
  view.optionStates.compress = true;
  ui.expectDisk(kFirstDisk);
  commands->backup().Backup();
  useDisks(64 * 1024);
  ui.expectDisk(kFirstDisk);
  // Without this z.gz would still be in the list and end compression in the second backup too.
  list().ClearSelection();
  add("c:\\", {"a.txt"});
  commands->backup().Backup();
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_EQ(messages(), Texts{});
}

}  // namespace
}  // namespace pavek::test
