#pragma once

#include <map>
#include <string>
#include <string_view>

namespace pavek {

// The current drive and one current directory per drive, held here the way DOS keeps them
// (the process's own working directory is never changed).
class CurrentDirectories {
 public:
  static CurrentDirectories& instance();

  bool setCurrentDrive(char letter);  // false for an unknown drive
  char currentDrive() const { return drive_; }
  // Changes the current directory of the current drive: "\" for the root, an absolute
  // "\dir\sub" or "d:\dir", or a relative name ("..", "sub"). False when it names no directory.
  bool changeDirectory(std::string_view path);
  // The current directory of a drive without drive letter and leading backslash, components as
  // stored on disk; empty for the root.
  std::string currentDirectory(char letter) const;
  void reset();

 private:
  char drive_ = 'a';
  std::map<char, std::string> directories_;
};

}  // namespace pavek
