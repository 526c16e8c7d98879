#include "selection/selection_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <iterator>
#include <numeric>
#include <utility>

#include "platform/dos_path.h"
#include "platform/file_services.h"
#include "selection/directory_scan.h"
#include "selection/scan_filter.h"
#include "selection/total_text.h"
#include "selection/tree_walk.h"

namespace pavek {
namespace {

constexpr std::uint8_t kFullListing = 0x37;

// Whether the full listing of a DOS directory (no final backslash) finds anything besides
// "." and "..". A directory that cannot be listed counts as holding something: its item keeps
// the bracketed form, so the expansion meets it and tells why it brings nothing.
bool holdsEntries(const std::string& dir) {
  std::vector<DirEntry> entries;
  if (!listDirectory(dir + "\\*.*", kFullListing, entries)) return true;
  return std::any_of(entries.begin(), entries.end(),
                     [](const DirEntry& e) { return !isDotEntry(e.name); });
}

// The host directory a DOS directory text names ("c:\dos\" or "c:\").
std::optional<std::string> hostDirectory(std::string dos) {
  if (dos.size() > 3 && dos.back() == '\\') dos.pop_back();
  return DosPath::toHost(dos);
}

// 0 for a directory; else the errno of the status call (ENOTDIR for another kind of entry).
int directoryError(const std::string& host) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// The error means the entry is there but cannot be reached, not that it went.
bool unreachable(int error) {
  return error != 0 && error != ENOENT && error != ENOTDIR;
}

bool lessByPath(const UnreadableEntry& a, const UnreadableEntry& b) {
  return a.path < b.path;
}

bool namesFile(std::string_view path) {
  return exists(path) && !isDirectory(path);
}

}  // namespace

void SelectionList::setObserver(SelectionObserver* observer) {
  observers_.clear();
  if (observer != nullptr) observers_.push_back(observer);
}

void SelectionList::addObserver(SelectionObserver* observer) {
  if (observer != nullptr &&
      std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

void SelectionList::removeObserver(SelectionObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

std::vector<std::string> SelectionList::texts() const {
  std::vector<std::string> out;
  out.reserve(items_.size());
  for (const auto& i : items_) out.push_back(i.text);
  return out;
}

bool SelectionList::contains(std::string_view text) const {
  return std::any_of(items_.begin(), items_.end(),
                     [&](const SelectionItem& i) { return i.text == text; });
}

// Binary search for the first line that sorts after text, as a sorted list box places a new
// line; it stays well defined when lines were appended out of order.
std::size_t SelectionList::sortedPosition(std::string_view text) const {
  std::size_t lo = 0;
  std::size_t hi = items_.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (itemLess(text, items_[mid].text)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

std::size_t SelectionList::insertSorted(std::string text, std::optional<std::size_t> data) {
  const std::size_t row = sortedPosition(text);
  const bool report = reportsRows();
  if (report) notify([row](SelectionObserver& o) { o.itemAboutToBeInserted(row); });
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(row),
                SelectionItem{std::move(text), false, data});
  if (report) notify([row](SelectionObserver& o) { o.itemInserted(row); });
  return row;
}

void SelectionList::insertAllSorted(std::vector<SelectionItem> lines) {
  const auto less = [](const SelectionItem& a, const SelectionItem& b) {
    return itemLess(a.text, b.text);
  };
  beginLong(false);
  // Stable throughout: lines that sort equal keep the order they would get one by one, those
  // already in the list first.
  std::stable_sort(lines.begin(), lines.end(), less);
  std::vector<SelectionItem> merged;
  merged.reserve(items_.size() + lines.size());
  std::merge(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()),
             std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()),
             std::back_inserter(merged), less);
  items_ = std::move(merged);
  endLong(false);
}

std::size_t SelectionList::append(std::string text, std::optional<std::size_t> data) {
  const std::size_t row = items_.size();
  const bool report = reportsRows();
  if (report) notify([row](SelectionObserver& o) { o.itemAboutToBeInserted(row); });
  items_.push_back(SelectionItem{std::move(text), false, data});
  if (report) notify([row](SelectionObserver& o) { o.itemInserted(row); });
  return row;
}

void SelectionList::appendAll(std::vector<std::string> texts) {
  if (texts.empty()) return;
  beginLong(false);
  items_.reserve(items_.size() + texts.size());
  for (auto& text : texts) items_.push_back(SelectionItem{std::move(text), false, {}});
  endLong(false);
}

void SelectionList::removeAt(std::size_t row) {
  if (row >= items_.size()) return;
  const bool report = reportsRows();
  if (report) notify([row](SelectionObserver& o) { o.itemAboutToBeRemoved(row); });
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(row));
  if (report) notify([row](SelectionObserver& o) { o.itemRemoved(row); });
}

std::size_t SelectionList::removeAllEqual(std::string_view text) {
  std::size_t removed = 0;
  for (std::size_t row = items_.size(); row-- > 0;) {
    if (items_[row].text == text) {
      removeAt(row);
      ++removed;
    }
  }
  return removed;
}

void SelectionList::noteUnreadable(UnreadableEntry entry) {
  const auto at = std::upper_bound(unreadable_.begin(), unreadable_.end(), entry, lessByPath);
  unreadable_.insert(at, std::move(entry));
}

std::vector<UnreadableEntry> SelectionList::takeUnreadable() {
  return std::exchange(unreadable_, {});
}

std::size_t SelectionList::TakeOut(std::string_view text) {
  std::erase_if(unreadable_, [&](const UnreadableEntry& e) { return e.path == text; });
  const std::size_t removed = removeAllEqual(text);
  if (removed == 0) return 0;
  if (const auto length = readableLength(text)) {
    for (std::size_t i = 0; i < removed; ++i) subtractLength(*length);
  }
  ShowTotal();
  return removed;
}

void SelectionList::selectAll(bool selected) {
  for (auto& i : items_) i.selected = selected;
}

std::size_t SelectionList::selectedCount() const {
  return static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(),
                                                [](const SelectionItem& i) { return i.selected; }));
}

std::vector<std::size_t> SelectionList::selectedRows() const {
  std::vector<std::size_t> rows;
  for (std::size_t r = 0; r < items_.size(); ++r) {
    if (items_[r].selected) rows.push_back(r);
  }
  return rows;
}

void SelectionList::beginLong(bool waitCursor) {
  ++longDepth_;
  notify([waitCursor](SelectionObserver& o) { o.beginLongOperation(waitCursor); });
}

void SelectionList::endLong(bool waitCursor) {
  --longDepth_;
  notify([](SelectionObserver& o) { o.listReset(); });
  notify([waitCursor](SelectionObserver& o) { o.endLongOperation(waitCursor); });
}

bool SelectionList::isUnexpandedDirectory(std::string_view text) {
  return hasDirectoryForm(text) && !namesFile(text);
}

std::optional<std::uint64_t> SelectionList::readableLength(std::string_view path) {
  std::FILE* f = openFile(path, "rb");
  if (f == nullptr) return std::nullopt;
  const auto length = fileLength(f);
  std::fclose(f);
  return length;
}

std::string SelectionList::ShowTotal() {
  std::string text = totalText(total_);
  notify([&text](SelectionObserver& o) { o.totalShown(text); });
  return text;
}

void SelectionList::AddEntry(std::string_view path, std::string_view entry) {
  // [..] (and [.]) stand for no directory of their own.
  if (entry == "[..]" || entry == "[.]") return;
  std::string text = std::string(path) + std::string(entry);
  // A drive letter has no case of its own, so "C:\" and "c:\" give one item; names keep theirs.
  if (DosPath::isDosPath(text)) text[0] = DosPath::driveLetter(text);
  const bool bracketed = entry.size() >= 2 && entry.front() == '[' && entry.back() == ']';
  const bool directory = bracketed && !namesFile(text);
  if (directory) {
    const std::string dir = std::string(path) + std::string(entry.substr(1, entry.size() - 2));
    if (!holdsEntries(dir)) text = dir + "\\";
  }
  if (contains(text)) return;
  if (directory) {
    insertSorted(std::move(text));
  } else {
    errno = 0;
    const auto length = readableLength(text);
    if (!length) {
      // A file gone since the listing, or a pipe or device, is no file to read; keeping every
      // kind, a pipe, device, socket or link that leads nowhere is stored or named by the
      // backup.
      const int error = errno;
      if (everyKind_ && error != EACCES && error != EPERM && exists(text) &&
          (isSymbolicLink(text) || !isDirectory(text))) {
        insertSorted(std::move(text));
        ShowTotal();
        return;
      }
      const bool unreadable = unreachable(error) && error != EINVAL && error != EISDIR;
      if (unreadable && std::none_of(unreadable_.begin(), unreadable_.end(),
                                     [&](const UnreadableEntry& e) { return e.path == text; }))
        noteUnreadable({std::move(text), error, false});
      return;
    }
    insertSorted(std::move(text));
    addLength(*length);
  }
  ShowTotal();
}

void SelectionList::RemoveSelected() {
  beginLong(false);
  std::vector<SelectionItem> kept;
  kept.reserve(items_.size());
  for (auto& i : items_) {
    if (!i.selected) {
      kept.push_back(std::move(i));
      continue;
    }
    if (!i.text.empty()) {
      if (const auto length = readableLength(i.text)) subtractLength(*length);
    }
  }
  items_ = std::move(kept);
  endLong(false);
  ShowTotal();
}

void SelectionList::ClearSelection() {
  beginLong(false);
  items_.clear();
  unreadable_.clear();
  total_ = 0;
  endLong(false);
  ShowTotal();
}

void SelectionList::ExpandAll() {
  expand(Expansion::All);
  ShowTotal();
}

void SelectionList::ExpandSelected() {
  expand(Expansion::Selected);
  ShowTotal();
}

void SelectionList::ExpandOneLevel() {
  expand(Expansion::OneLevel);
}

void SelectionList::expandOne(const std::string& dos, const std::string& host, Expansion kind,
                              std::vector<SelectionItem>& added) {
  DirectoryScan scan(host, everyKind_);
  if (!scan.ok()) noteUnreadable({dos.substr(0, dos.size() - 1), scan.error(), true});
  const ScanFilter filter(rules_.get(), dos, host);
  DirectoryScan::Entry e;
  int error = 0;
  while (scan.next(e)) {
    if (!filter.keeps(e.name, e.directory)) continue;
    const std::string name = everyKind_ ? DirectoryScan::dosName(e.name) : e.name;
    // Names keep the case the disk stores: on a case-sensitive file system "Report.txt" and
    // "report.txt" are two files.
    if (e.directory) {
      if (kind == Expansion::OneLevel) {
        added.push_back({dos + name + "\\", false, {}});
      } else if (scan.hasContents(e.name, &error)) {
        added.push_back({dos + "[" + name + "]", false, {}});
      } else if (error != 0) {
        noteUnreadable({dos + name, error, true});
      } else if (everyKind_) {
        added.push_back({dos + name + "\\", false, {}});
      }
    } else if (kind == Expansion::OneLevel || e.other) {
      added.push_back({dos + name, false, {}});
    } else if (const auto length = scan.readableLength(e.name, &error)) {
      added.push_back({dos + name, false, {}});
      addLength(*length);
    } else if (error != 0) {
      noteUnreadable({dos + name, error, false});
    }
  }
}

// The expansions give the list that taking the first directory item again and again from the
// top of the list would give, without reading the list once per directory: the directory items
// are taken out in one pass, their trees walked through a queue, and what they bring is sorted
// once and merged in. Equal texts keep the lines already there first, as a sorted insert does.
void SelectionList::expand(Expansion kind) {
  beginLong(true);
  struct Work {
    std::string dos;  // ends in a backslash
    std::string host;
  };
  std::deque<Work> queue;
  std::vector<SelectionItem> kept;
  kept.reserve(items_.size());
  for (auto& i : items_) {
    // A file called "[name]" is a file item, even beside a directory called name.
    if ((kind != Expansion::Selected || i.selected) && isUnexpandedDirectory(i.text)) {
      std::string dos = BracketToDir(i.text);
      if (rules_ && rules_->excludesItem(dos, true)) continue;  // left out unread
      auto host = hostDirectory(dos);
      // Anything else that is not a directory goes, bringing nothing; one that cannot be
      // reached is told.
      const int error = host ? directoryError(*host) : ENOENT;
      if (error == 0) {
        queue.push_back({std::move(dos), std::move(*host)});
      } else if (unreachable(error)) {
        noteUnreadable({dos.substr(0, dos.size() - 1), error, true});
      }
    } else {
      kept.push_back(std::move(i));
    }
  }

  std::vector<SelectionItem> added;
  if (kind == Expansion::All) {
    std::vector<TreeWalk::Directory> roots;
    for (auto& w : queue) roots.push_back({std::move(w.dos), std::move(w.host)});
    auto walked = TreeWalk::readableFiles(std::move(roots), rules_.get(), everyKind_);
    added = std::move(walked.files);
    total_ += walked.total;
    for (auto& u : walked.unreadable) noteUnreadable(std::move(u));
    queue.clear();
  }
  while (!queue.empty()) {
    const Work work = std::move(queue.front());
    queue.pop_front();
    expandOne(work.dos, work.host, kind, added);
  }
  mergeIn(std::move(kept), std::move(added));
  endLong(true);
}

void SelectionList::mergeIn(std::vector<SelectionItem> kept, std::vector<SelectionItem> added) {
  // Texts that differ in case only ("Report.txt", "report.txt") sort equal; byte order between
  // them keeps the outcome from depending on the directory order or on how the walkers shared
  // the work.
  // A large expansion's texts share long beginnings and are compared a few hundred thousand
  // times: each is folded once, and a comparison is then one of plain bytes.
  std::vector<std::string> folded;
  folded.reserve(added.size());
  for (const auto& a : added) folded.push_back(foldedText(a.text));
  std::vector<std::size_t> order(added.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int c = folded[a].compare(folded[b]);
    return c != 0 ? c < 0 : added[a].text < added[b].text;
  });
  folded.clear();
  std::vector<SelectionItem> sorted;
  sorted.reserve(added.size());
  for (const std::size_t i : order) sorted.push_back(std::move(added[i]));
  added = std::move(sorted);
  items_.clear();
  items_.reserve(kept.size() + added.size());
  auto k = kept.begin();
  for (auto& a : added) {
    while (k != kept.end() && !itemLess(a.text, k->text)) items_.push_back(std::move(*k++));
    items_.push_back(std::move(a));
  }
  while (k != kept.end()) items_.push_back(std::move(*k++));
}

void SelectionList::ComputeTotal() {
  total_ = 0;
  if (!selectionMode_) return;
  for (std::size_t row = 0; row < items_.size(); ++row) {
    const std::string text = items_[row].text;
    if (isUnexpandedDirectory(text)) {
      total_ += DirectorySize(BracketToDir(text));
    } else if (const auto length = readableLength(text)) {
      addLength(*length);
    }
    ShowTotal();
  }
}

std::uint32_t SelectionList::DirectorySize(std::string_view path) {
  std::uint32_t sum = 0;
  std::vector<std::string> pending{std::string(path)};
  std::vector<DirEntry> entries;
  while (!pending.empty()) {
    std::string dir = std::move(pending.back());
    pending.pop_back();
    if (dir.empty() || dir.back() != '\\') dir += '\\';
    entries.clear();
    if (!listDirectory(dir + "*.*", kFullListing, entries)) continue;
    for (const auto& e : entries) {
      if (isDotEntry(e.name)) continue;
      if ((e.attributes & attr::kDirectory) != 0) {
        pending.push_back(dir + e.name + "\\");
      } else if ((e.attributes & attr::kVolumeLabel) == 0) {
        sum += static_cast<std::uint32_t>(e.size);
      }
    }
  }
  return sum;
}

}  // namespace pavek
