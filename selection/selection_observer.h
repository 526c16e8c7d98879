#pragma once

#include <cstddef>
#include <string_view>

namespace pavek {

// What a view of the selection list hears. Single changes come one row at a time; the long
// operations (expansions, removing the selection, clearing) are bracketed by begin/end and
// report only one reset at their end, so the view redraws once.
class SelectionObserver {
 public:
  virtual ~SelectionObserver() = default;

  virtual void itemInserted(std::size_t /*row*/) {}
  virtual void itemRemoved(std::size_t /*row*/) {}
  // Many rows changed: read the whole list again (selection flags included).
  virtual void listReset() {}
  // Stop redrawing the list, and show the wait cursor when waitCursor is set.
  virtual void beginLongOperation(bool /*waitCursor*/) {}
  // Redraw and repaint the list once; back to the normal cursor if it was the wait cursor.
  virtual void endLongOperation(bool /*waitCursor*/) {}
  // The text for the size box ("1,000.").
  virtual void totalShown(std::string_view /*text*/) {}
};

}  // namespace pavek
