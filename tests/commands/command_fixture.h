#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/main_commands.h"
#include "disk_shelf.h"
#include "engine/opened_set.h"
#include "fake_main_view.h"
#include "platform/drive_table.h"
#include "scripted_ui.h"
#include "test_directory.h"

namespace pavek::test {

using Texts = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// The dialog's commands over a fake view: sources on drive c, a shelf of small disks in drive
// a (DriveCombo's choice), restored files on drive d, and a scripted user.
class CommandFixture : public ::testing::Test {
 protected:
  CommandFixture() { useDisks(16 * 1024); }
  ~CommandFixture() override { DriveTable::setCurrent(saved_); }

  void useDisks(std::uint64_t capacity, std::vector<Drive> more = {}) {
    shelf = std::make_unique<DiskShelf>('a', capacity, 512);
    more.push_back(shelf->drive());
    more.push_back(Drive{'c', source.path()});
    more.push_back(Drive{'d', restored.path()});
    DriveTable::setCurrent(DriveTable(std::move(more)));
    shelf->attach(ui);
    view.targetDrive = "[-a-]";
  }

  // A source file of n bytes of a pattern that compresses; answers its DOS path.
  std::string file(const std::string& relative, std::size_t n, int seed = 0) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) {
      bytes[i] =
          static_cast<std::uint8_t>("abcdefgh"[(i * 7 + static_cast<std::size_t>(seed)) % 8]);
      if (i % 61 == 0)
        bytes[i] = static_cast<std::uint8_t>(i * 31 + static_cast<std::size_t>(seed));
    }
    return file(relative, bytes);
  }
  std::string file(const std::string& relative, const Bytes& bytes) {
    source.writeFile(relative, bytes);
    return dos("c:\\", relative);
  }
  static std::string dos(std::string root, const std::string& relative) {
    for (char c : relative) root += c == '/' ? '\\' : c;
    return root;
  }

  SelectionList& list() { return commands->selection(); }
  // Adds entries of a directory of drive c as the browser's clicks would.
  void add(const std::string& directory, const Texts& entries) {
    for (const std::string& e : entries) list().AddEntry(directory, e);
  }

  // The set on the shelf as a restore sees it: the entries, and every file extracted with its
  // directory tree into a fresh folder, by entry name.
  struct ReadBack {
    bool opened = false;
    std::vector<CatalogueEntry> entries;
    std::map<std::string, Bytes> files;
  };
  ReadBack readBack(const std::optional<std::string>& code = std::nullopt) {
    ReadBack out;
    ScriptedUi reader;
    shelf->attach(reader);
    if (code) reader.expectInput("Entrez votre code:", *code);
    TestDirectory into;
    std::vector<Drive> drives = DriveTable::current().drives();
    drives.push_back(Drive{'r', into.path()});
    const DriveTable before = DriveTable::current();
    DriveTable::setCurrent(DriveTable(drives));
    {
      OpenedSet set(reader, 'a');
      out.opened = set.isOpen();
      if (out.opened) {
        out.entries = set.entries();
        for (const CatalogueEntry& e : out.entries) {
          if (set.extract(e, "r:\\", true) == ExtractResult::Done && e.name.back() != '\\') {
            std::string host = into.path() + "/";
            for (char c : e.name) host += c == '\\' ? '/' : c;
            out.files[e.name] = TestDirectory::readFile(host);
          }
        }
      }
    }
    DriveTable::setCurrent(before);
    shelf->attach(ui);
    EXPECT_TRUE(reader.allExpectationsMet());
    return out;
  }
  static Texts names(const ReadBack& set) {
    Texts out;
    for (const CatalogueEntry& e : set.entries) out.push_back(e.name);
    return out;
  }
  Bytes sourceBytes(const std::string& relative) const {
    return TestDirectory::readFile(source.join(relative));
  }
  // How often the person has been told that the disk can come out: boxes of their own and
  // end-of-job boxes together.
  std::size_t timesDiskOutIsSaid() const {
    const std::string said = "Vous pouvez retirer le disk.";
    std::size_t n = 0;
    for (const std::string& m : messages()) n += m == said ? 1 : 0;
    for (const JobSummary& s : view.summaries) n += s.text().find(said) != std::string::npos;
    return n;
  }
  // The texts of the message boxes shown, in order.
  Texts messages() const {
    Texts out;
    for (const Prompt& p : ui.prompts()) {
      if (p.kind == Prompt::Kind::Message) out.push_back(p.text);
    }
    return out;
  }

  DriveTable saved_ = DriveTable::current();
  TestDirectory source;
  TestDirectory restored;
  std::unique_ptr<DiskShelf> shelf;
  ScriptedUi ui;
  FakeMainView view;
  std::unique_ptr<MainCommands> commands = std::make_unique<MainCommands>(view, ui);
};

}  // namespace pavek::test
