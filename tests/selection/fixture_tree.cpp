/*
 * Builds the scratch tree for the selection tests, maps it as drive c:, and offers small helpers
 * to read a list's state. The constructor sets modes that block access, and the destructor lifts
 * them before the directory member is destroyed.
 */
#include "fixture_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/drive_table.h"

namespace pavek::test {

namespace fs = std::filesystem;

FixtureTree::FixtureTree() {
  dir_.writeFile("AUTOEXEC.BAT", std::string(10, 'a'));
  dir_.makeDirectory("TMP");
  // DOS is never created on its own, so writeFile has to make missing parent folders.
  dir_.writeFile("DOS/Edit.COM", std::string(100, 'e'));
  dir_.writeFile("DOS/.cfg", "cfg");
  dir_.writeFile("DOS/locked.txt", "12345678");
  ::chmod(dir_.join("DOS/locked.txt").c_str(), 0);
  fs::create_symlink(dir_.join("AUTOEXEC.BAT"), dir_.join("DOS/tolink"));
  fs::create_symlink(dir_.join("DOS/Util"), dir_.join("DOS/dirlink"));
  fs::create_symlink(dir_.join("nowhere"), dir_.join("DOS/dangling"));
  ::mkfifo(dir_.join("DOS/fifo").c_str(), 0644);
  dir_.writeFile("DOS/Util/a.txt", "aaaaa");
  dir_.writeFile("DOS/Util/Deep/b.bin", "bbbbbbb");
  dir_.makeDirectory("DOS/Util/Empty");
  dir_.makeDirectory("DOS/Vide");
  dir_.writeFile("DOS/OnlyDot/.keep", "k");
  // Must be written before the folder becomes read-only, when an ordinary user could no longer add
  // it.
  dir_.writeFile("DOS/ReadOnly/r.txt", "rrrr");
  ::chmod(dir_.join("DOS/ReadOnly").c_str(), 0555);
  dir_.writeFile("DOS/v1./f.txt", "ff");
  dir_.writeFile("DOS/.config/c.txt", "cccccc");
  DriveTable::setCurrent(DriveTable({Drive{'c', dir_.path()}}));
}

FixtureTree::~FixtureTree() {
  // Give back the write permission so the scratch directory can be removed.
  ::chmod(dir_.join("DOS/ReadOnly").c_str(), 0755);
  ::chmod(dir_.join("DOS/locked.txt").c_str(), 0644);
}

bool permissionsBind() {
  return ::geteuid() != 0;
}

std::vector<std::string> textsOf(const SelectionList& list) {
  return list.texts();
}

// Flags come in list order, so flag n belongs to item n.
std::vector<bool> flagsOf(const SelectionList& list) {
  std::vector<bool> flags;
  for (const auto& i : list.items()) flags.push_back(i.selected);
  return flags;
}

}  // namespace pavek::test
