#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace pavek {

// A place in the volume stream of a set: the volume number and the offset in its file.
using StreamPlace = std::pair<std::uint16_t, std::uint64_t>;

// Where the stored forms of an open set begin (each entry's, the catalogue's) and where its
// end record begins, as the catalogue and the end record give them. Stored forms never
// overlap, so a form whose bytes, as read, run over the start of another was read from the
// wrong bytes: a middle volume that lost its tail shifts what follows it, and without a
// checksum nothing else shows it.
class FormStarts {
 public:
  void clear();
  void note(StreamPlace start);
  // Whether a noted start lies after start and before end, the places where a form's reading
  // began and ended.
  bool within(StreamPlace start, StreamPlace end) const;

 private:
  mutable std::vector<StreamPlace> starts_;
  mutable bool sorted_ = true;
};

}  // namespace pavek
