#pragma once

#include <cstddef>
#include <string_view>

namespace pavek {

// What a view of the selection list hears; a list may have several (the list box's item model,
// the size box). Single changes come one row at a time; the long
// operations (expansions, removing the selection, clearing) are bracketed by begin/end and
// report only one reset at their end, so the view redraws once.
class SelectionObserver {
 public:
  virtual ~SelectionObserver() = default;

  // Each single change is announced before it is made (a Qt item model must hear of it then)
  // and reported once it is made.
  virtual void itemAboutToBeInserted(std::size_t /*row*/) {}
  virtual void itemInserted(std::size_t /*row*/) {}
  virtual void itemAboutToBeRemoved(std::size_t /*row*/) {}
  virtual void itemRemoved(std::size_t /*row*/) {}
  // Many rows changed: read the whole list again (selection flags included).
  virtual void listReset() {}
  // Stop redrawing the list, and show the wait cursor when waitCursor is set. Until the
  // matching listReset the rows are in flux: a view must not read them.
  virtual void beginLongOperation(bool /*waitCursor*/) {}
  // Redraw and repaint the list once; back to the normal cursor if it was the wait cursor.
  virtual void endLongOperation(bool /*waitCursor*/) {}
  // The text for the size box ("1,000.").
  virtual void totalShown(std::string_view /*text*/) {}
};

}  // namespace pavek
