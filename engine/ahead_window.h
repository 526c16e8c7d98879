#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pavek {

// Which planned file a compression worker takes up next, and whether the bytes it needs fit
// in what may be held at once. Kept apart from the threads so that the rule can be followed
// step by step; not thread-safe (its owner locks).
class AheadWindow {
 public:
  // count files planned; at most ahead of them begun beyond the writer; budget bytes held.
  AheadWindow(std::size_t count, std::size_t ahead, std::uint64_t budget);

  // The writer takes file index now: it and every file before it are no longer to begin.
  void writerTakes(std::size_t index);
  // The next file to begin, or nullopt when every file is begun or the window is full.
  std::optional<std::size_t> begin();
  // How many more files may be begun before the window is full.
  std::size_t room() const;

  // Reserves bytes for a file in work; false when they do not fit beside what is held. With
  // nothing held, any one file fits: a file larger than the budget is not stuck for ever.
  bool admit(std::uint64_t bytes);
  void release(std::uint64_t bytes);
  std::uint64_t held() const { return held_; }
  std::uint64_t peak() const { return peak_; }

 private:
  std::size_t count_;
  std::size_t ahead_;
  std::uint64_t budget_;
  std::size_t next_ = 0;   // the next file to begin
  std::size_t taken_ = 0;  // files before this one the writer has taken or passed
  std::uint64_t held_ = 0;
  std::uint64_t peak_ = 0;
};

}  // namespace pavek
