#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "selection/exclude_rules.h"
#include "selection/selection_item.h"
#include "selection/selection_observer.h"
#include "selection/unreadable_entry.h"

namespace pavek {

// The selection list `Selected` and its size total `SelectionTotal`, as data: a sorted list of
// texts with a selection flag per line, and the operations that fill, expand and count it. A
// view (the dialog's list box) shows it and hears its changes through a SelectionObserver.
class SelectionList {
 public:
  explicit SelectionList(SelectionObserver* observer = nullptr) { setObserver(observer); }
  // Makes observer the only one (none for nullptr).
  void setObserver(SelectionObserver* observer);
  void addObserver(SelectionObserver* observer);
  void removeObserver(SelectionObserver* observer);

  // The lines.
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const SelectionItem& item(std::size_t row) const { return items_.at(row); }
  const std::vector<SelectionItem>& items() const { return items_; }
  std::vector<std::string> texts() const;
  bool contains(std::string_view text) const;
  // Adds a line at its place in the sorted list, after any that sort equal (case aside);
  // answers its row.
  std::size_t insertSorted(std::string text, std::optional<std::size_t> data = std::nullopt);
  // Adds many lines to a sorted list at once, each where insertSorted would put it when called
  // in the order given, and tells the views once (a catalogue of thousands of entries).
  void insertAllSorted(std::vector<SelectionItem> lines);
  // Adds a line at the end without sorting (how a selection file is loaded).
  std::size_t append(std::string text, std::optional<std::size_t> data = std::nullopt);
  // Adds lines at the end in the order given, as one change (a loaded selection file).
  void appendAll(std::vector<std::string> texts);
  void removeAt(std::size_t row);
  // Removes every line equal to text (exact, case-sensitive); answers how many went.
  std::size_t removeAllEqual(std::string_view text);
  // The removal of a double click in the browser: every line equal to text goes, each file
  // among them taking its present length off the total, as RemoveSelected does; the total is
  // shown again when anything went.
  std::size_t TakeOut(std::string_view text);

  // Selection flags, as the view sets them.
  void setSelected(std::size_t row, bool selected) { items_.at(row).selected = selected; }
  void selectAll(bool selected);
  std::size_t selectedCount() const;
  std::vector<std::size_t> selectedRows() const;  // ascending

  // The total, an unsigned 32-bit count that wraps.
  std::uint32_t SelectionTotal() const { return total_; }
  void addLength(std::uint64_t length) { total_ += static_cast<std::uint32_t>(length); }
  void subtractLength(std::uint64_t length) { total_ -= static_cast<std::uint32_t>(length); }
  // ComputeTotal counts nothing in restore mode.
  void setSelectionMode(bool on) { selectionMode_ = on; }
  bool selectionMode() const { return selectionMode_; }
  // For a backup that keeps attributes: adding and expanding keep every kind of entry (links
  // never followed, pipes, devices, sockets, unreadable files, backslash names, empty
  // directories), so that the backup stores each or names it.
  void setEveryKind(bool on) { everyKind_ = on; }

  // Adds one browser entry ("name.ext" or "[name]") of directory path (ending in a backslash).
  // The item keeps the case of path and entry, as the disk stores them; only the drive letter
  // is put in lower case.
  void AddEntry(std::string_view path, std::string_view entry);
  void RemoveSelected();
  void ClearSelection();
  // Replaces every unexpanded directory item by the readable files of its whole tree. In all
  // three expansions the items brought take the names as the disk stores them.
  void ExpandAll();
  // Expands the selected directory items by one level; what they bring is not selected.
  void ExpandSelected();
  // Replaces every unexpanded directory item by its files and subdirectories, the latter as
  // empty-directory items, without opening anything or changing the total.
  void ExpandOneLevel();
  // What the expansions leave out (none by default): an excluded directory item goes without
  // being read, and nothing excluded inside a tree is listed or opened.
  void setExcludeRules(std::shared_ptr<const ExcludeRules> rules) { rules_ = std::move(rules); }
  const ExcludeRules* excludeRules() const { return rules_.get(); }
  // Counts the total again, the contents of unexpanded directory items included.
  void ComputeTotal();
  // Sum of the sizes in a directory's whole tree, hidden and system files included, from the
  // listing; path is a DOS directory with or without its final backslash.
  static std::uint32_t DirectorySize(std::string_view path);
  // Tells the view the total's text and answers it.
  std::string ShowTotal();

  // Files and directories left out because they could not be read (a file clicked or named,
  // the files and directories an expansion met), in path order, since the list was last
  // emptied or they were last taken; taking them empties the record. Taking out a text
  // (TakeOut) forgets it here too.
  const std::vector<UnreadableEntry>& unreadable() const { return unreadable_; }
  std::vector<UnreadableEntry> takeUnreadable();

  // Whether an item stands for a directory still to be listed: its form, unless the text
  // names an existing file (a file may be called "[name]" on this system).
  static bool isUnexpandedDirectory(std::string_view text);
  // Opens a DOS path for reading and takes its length.
  static std::optional<std::uint64_t> readableLength(std::string_view path);

 private:
  enum class Expansion { All, Selected, OneLevel };
  void expand(Expansion kind);
  // Adds to added what one directory (dos ends in a backslash; host is its folder) brings.
  void expandOne(const std::string& dos, const std::string& host, Expansion kind,
                 std::vector<SelectionItem>& added);
  // The list becomes kept with added sorted and merged in, the lines of kept first among
  // equals.
  void mergeIn(std::vector<SelectionItem> kept, std::vector<SelectionItem> added);
  std::size_t sortedPosition(std::string_view text) const;
  void beginLong(bool waitCursor);
  void endLong(bool waitCursor);
  // Calls f on every observer, in the order they were added.
  template <typename F>
  void notify(F f) const {
    for (SelectionObserver* o : observers_) f(*o);
  }
  bool reportsRows() const { return longDepth_ == 0 && !observers_.empty(); }

  void noteUnreadable(UnreadableEntry entry);

  std::vector<SelectionItem> items_;
  std::vector<UnreadableEntry> unreadable_;
  std::uint32_t total_ = 0;
  bool selectionMode_ = true;
  bool everyKind_ = false;
  std::vector<SelectionObserver*> observers_;
  int longDepth_ = 0;
  std::shared_ptr<const ExcludeRules>
      rules_;  // row notifications are held back while a long operation runs
};

}  // namespace pavek
