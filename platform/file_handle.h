#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pavek {

// One open file of the engine: a buffered stream that is closed when the handle goes, and the
// file services the engine needs on an open file (length, truncation, flushing to the medium).
class FileHandle {
 public:
  FileHandle() = default;
  // Opens a DOS or host path with fopen's modes, by the rules of openFile; an empty handle
  // when it cannot be opened.
  static FileHandle open(std::string_view path, const char* mode);
  // Takes a stream just opened (openFile's answer, nullptr included) into a handle.
  static FileHandle adopt(std::FILE* file);
  // Creates a fresh empty file in the directory of hostPath under a hidden name of its own,
  // open for writing, with the given permissions (exactly, or less the umask); an empty
  // handle when it cannot be made. Written whole, it can replace the file at hostPath in one
  // step.
  static FileHandle createBeside(std::string_view hostPath, unsigned permissions, bool exact);
  // The same as a file without a name while it is written, where the file system has such
  // files (path() is then empty): nothing is left behind if the program ends before placeAt,
  // and placing it costs one step less in the directory. Elsewhere as createBeside.
  static FileHandle createUnnamedBeside(std::string_view hostPath, unsigned permissions,
                                        bool exact);
  // A new file `name` in the open directory (hostPath is the same place), with the given
  // permissions less the umask; an empty handle when the name is taken (never followed if it
  // is a link) or the file cannot be made. discard() removes it.
  static FileHandle createNewIn(int directory, const std::string& name, const std::string& hostPath,
                                unsigned permissions);

  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  explicit operator bool() const { return isOpen(); }
  // The stream, for readers that take one; the handle keeps owning it.
  std::FILE* get() const { return file_; }
  // The host path the handle was opened with.
  const std::string& path() const { return path_; }

  // Gives the stream a buffer of its own of this many bytes, or none: for callers that move
  // large blocks, which stdio would only copy once more.
  void setBuffer(std::size_t bytes);
  void setUnbuffered();

  std::size_t read(void* bytes, std::size_t n);
  std::size_t write(const void* bytes, std::size_t n);
  bool flush();
  bool seek(std::uint64_t offset);
  std::optional<std::uint64_t> position() const;
  // Length in bytes; the position is kept.
  std::optional<std::uint64_t> length();
  bool failed() const;

  // Drops whatever the stream holds unwritten, cuts the file to length bytes and moves there.
  bool truncate(std::uint64_t length);
  // Starts writing back to the medium the given range of what was flushed, without waiting.
  void startWriteback(std::uint64_t from, std::uint64_t bytes);
  // Flushes the file and the directory holding it to the medium.
  bool sync();
  // Flushes the file's data alone, for a file whose name already reached the medium.
  bool syncData();

  // Gives the file the owner and group of another; false when that is not allowed.
  bool setOwner(unsigned owner, unsigned group);

  // Closes now; false when buffered bytes could not be written.
  bool close();
  // For a file made beside: closes it and puts it at hostPath in one step, replacing what is
  // there (after the new file and before its directory reach the medium, so that a stop cannot
  // lose both). False when it could not be written or placed; it is then gone.
  bool placeAt(std::string_view hostPath);
  // For a file made beside: closes it and removes it.
  void discard();
  // Sets the permission bits of the open file.
  bool setPermissions(unsigned permissions);

 private:
  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  std::string path_;
  bool unnamed_ = false;
};

}  // namespace pavek
