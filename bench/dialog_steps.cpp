// The selection list of the real main dialog, under the offscreen platform, over a generated
// tree of 100,000 files: each step a person takes with a large selection, timed in the window
// beside the same step on the selection list alone. The window should cost at most twice what
// the list costs: "ratio" is the dialog's handler against the list, "w/paint" adds the events
// and the one repaint that follow it (a few milliseconds, whatever the step).
//
//   build/bench/pavek_dialog_bench [RUNS]
//
// PAVEK_BENCH_TREE names a folder to keep the tree in between runs (made when missing);
// without it the tree is made in $TMPDIR and removed at the end.
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "mainwindow/list_box.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "mainwindow/selection_list_box.h"
#include "mainwindow/selection_list_model.h"
#include "platform/drive_table.h"
#include "qtui/qt_ui_services.h"
#include "selection/drive_browser.h"
#include "selection/selection_list.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTop = 100;
constexpr int kSub = 99;        // 100 + 100 * 99 = 10,000 directories
constexpr int kFilesEach = 10;  // 100,000 files
constexpr std::size_t kFiles = std::size_t{kTop + kTop * kSub} * kFilesEach;
constexpr std::size_t kFlat = 20000;  // files in the one directory the browser lists

void fillDirectory(const fs::path& dir, int seed) {
  fs::create_directories(dir);
  for (int f = 0; f < kFilesEach; ++f) {
    std::ofstream(dir / ("File" + std::to_string(f) + ".Dat"), std::ios::binary)
        << std::string(static_cast<std::size_t>((seed * 7 + f * 13) % 200), 'x');
  }
}

// The tree c:\Tree, made once.
class Tree {
 public:
  Tree() {
    const char* keep = std::getenv("PAVEK_BENCH_TREE");
    if (keep != nullptr && *keep != '\0') {
      root_ = keep;
    } else {
      const char* tmp = std::getenv("TMPDIR");
      std::string name =
          std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/pavek-dialog-XXXXXX";
      if (::mkdtemp(name.data()) == nullptr) std::abort();
      root_ = name;
      owned_ = true;
    }
    const fs::path tree = root_ / "Tree";
    if (!fs::exists(root_ / "tree-done")) {
      for (int t = 0; t < kTop; ++t) {
        const fs::path top = tree / ("Top" + std::to_string(t));
        fillDirectory(top, t);
        for (int s = 0; s < kSub; ++s)
          fillDirectory(top / ("Sub" + std::to_string(s)), t * 100 + s);
      }
      std::ofstream(root_ / "tree-done");
    }
    // Drive d: one directory of kFlat files, for the browser.
    const fs::path flat = root_ / "Flat";
    if (!fs::exists(root_ / "flat-done")) {
      fs::create_directories(flat);
      for (std::size_t f = 0; f < kFlat; ++f) {
        std::ofstream(flat / ("Entry" + std::to_string(f) + ".txt"), std::ios::binary) << "x";
      }
      std::ofstream(root_ / "flat-done");
    }
    pavek::DriveTable::setCurrent(
        pavek::DriveTable({pavek::Drive{'c', root_.string()}, pavek::Drive{'d', flat.string()}}));
  }
  ~Tree() {
    if (owned_) fs::remove_all(root_);
  }

 private:
  fs::path root_;
  bool owned_ = false;
};

double millisecondsOf(const std::function<void()>& step) {
  const auto start = Clock::now();
  step();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Row {
  const char* step;
  double window = 0;  // the command, as the dialog's handler runs it
  double paint = 0;   // then the events and the repaint of the list box and the size box
  double list = 0;    // the same step on a SelectionList of its own, with no view
  // Scrolling has no counterpart in the list: reading its lines is all it does, so the
  // figure to watch is a page of the long list beside a page of a short one.
  bool ratio = true;
};

// Everything the window owes the person after a step: pending events handled, and the list
// box painted now rather than later.
void settle(pavek::pavekTDLGClient& dialog) {
  QCoreApplication::processEvents();
  dialog.Selected()->viewport()->repaint();
  dialog.SizeBox()->repaint();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  Tree tree;

  pavek::QtUiServices ui;
  pavek::pavekTDLGClient dialog(ui);
  dialog.resize(dialog.sizeHint());
  dialog.show();
  QCoreApplication::processEvents();
  pavek::SelectionList& shown = dialog.Commands().selection();
  pavek::SelectionListBox* box = dialog.Selected();
  const auto press = [&](pavek::ControlId id) { dialog.Button(id)->click(); };

  // The whole tree as the expansion makes it, to set up the steps that follow a fill.
  pavek::SelectionList full;
  full.AddEntry("c:\\", "[Tree]");
  full.ExpandAll();
  if (full.size() != kFiles) {
    std::fprintf(stderr, "the tree gave %zu items, not %zu\n", full.size(), kFiles);
    return 1;
  }
  const std::vector<std::string> texts = full.texts();
  const auto refill = [&] {
    shown.ClearSelection();
    shown.appendAll(texts);
    shown.addLength(full.SelectionTotal());
    settle(dialog);
  };
  const auto copyOfFull = [&] {
    pavek::SelectionList copy;
    copy.appendAll(texts);
    return copy;
  };

  std::vector<Row> rows;

  // Etendre tout: one unexpanded directory becomes 100,000 file items.
  {
    Row row{"fill: \"Etendre tout\" of c:\\[Tree]"};
    std::vector<double> w, p, l;
    for (int r = 0; r < runs; ++r) {
      shown.ClearSelection();
      shown.AddEntry("c:\\", "[Tree]");
      settle(dialog);
      w.push_back(millisecondsOf([&] { press(pavek::ControlId::ExpandAll); }));
      p.push_back(millisecondsOf([&] { settle(dialog); }));
      if (shown.size() != kFiles || box->count() != static_cast<int>(kFiles)) return 1;
      pavek::SelectionList alone;
      alone.AddEntry("c:\\", "[Tree]");
      l.push_back(millisecondsOf([&] { alone.ExpandAll(); }));
    }
    row.window = median(w);
    row.paint = p.empty() ? 0 : median(p);
    row.list = median(l);
    rows.push_back(row);
  }

  // Scrolling from the first line to the last, a page at a time, each page painted; the list
  // alone hands out the texts of the same lines. Per page, and beside a page of a short list:
  // a page costs what its own lines cost, whatever the length of the list.
  QScrollBar* bar = box->verticalScrollBar();
  const auto msPerPage = [&](std::size_t lines, double* listPerPage) {
    shown.ClearSelection();
    shown.appendAll(std::vector<std::string>(texts.begin(),
                                             texts.begin() + static_cast<std::ptrdiff_t>(lines)));
    settle(dialog);
    const int page = std::max(1, bar->pageStep());
    std::vector<double> w, l;
    for (int r = 0; r < runs; ++r) {
      bar->setValue(0);
      settle(dialog);
      int pages = 0;
      const double all = millisecondsOf([&] {
        for (int v = 0; v <= bar->maximum(); v += page) {
          bar->setValue(v);
          box->viewport()->repaint();
          ++pages;
        }
      });
      w.push_back(all / pages);
      std::size_t bytes = 0;
      const double reading = millisecondsOf([&] {
        for (int p = 0; p < pages; ++p) {
          const auto first = static_cast<std::size_t>(p) * static_cast<std::size_t>(page);
          const auto last = std::min(lines, first + static_cast<std::size_t>(page) + 1);
          for (std::size_t i = first; i < last; ++i) bytes += full.item(i).text.size();
        }
      });
      if (bytes == 0) std::abort();
      l.push_back(reading / pages);
    }
    if (listPerPage != nullptr) *listPerPage = median(l);
    return median(w);
  };
  {
    Row row{"scroll: one page of 100,000 lines"};
    row.ratio = false;
    row.window = msPerPage(kFiles, &row.list);
    rows.push_back(row);
    Row small{"scroll: one page of 1,000 lines"};
    small.ratio = false;
    small.window = msPerPage(1000, &small.list);
    rows.push_back(small);
  }

  // "Efface sélect." on 50,000 lines: one run of lines as a click and a shift-click select
  // them, and every other line as an expansion's flags can leave them.
  for (const bool scattered : {false, true}) {
    Row row{scattered ? "remove: 50,000 selected, every other line"
                      : "remove: 50,000 selected, one run of lines"};
    std::vector<double> w, p, l;
    for (int r = 0; r < runs; ++r) {
      refill();
      QItemSelection selection;
      if (scattered) {
        for (std::size_t i = 0; i < kFiles; i += 2) {
          const QModelIndex index = dialog.SelectionModel().index(static_cast<int>(i));
          selection.select(index, index);
        }
      } else {
        selection.select(dialog.SelectionModel().index(25000),
                         dialog.SelectionModel().index(74999));
      }
      const double selecting = millisecondsOf([&] {
        box->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        settle(dialog);
      });
      if (r == 0) std::fprintf(stderr, "  (selecting them in the list box: %.2f ms)\n", selecting);
      w.push_back(millisecondsOf([&] { press(pavek::ControlId::RemoveSelected); }));
      p.push_back(millisecondsOf([&] { settle(dialog); }));
      if (shown.size() != kFiles / 2) return 1;

      pavek::SelectionList alone = copyOfFull();
      for (std::size_t i = 0; i < kFiles; ++i) {
        alone.setSelected(i, scattered ? i % 2 == 0 : i >= 25000 && i < 75000);
      }
      l.push_back(millisecondsOf([&] { alone.RemoveSelected(); }));
      if (alone.size() != kFiles / 2) return 1;
    }
    row.window = median(w);
    row.paint = p.empty() ? 0 : median(p);
    row.list = median(l);
    rows.push_back(row);
  }

  // Picking a drive whose root holds 20,000 files: FileBrow filled, beside DriveBrowser alone.
  {
    Row row{"browse: a drive of 20,000 files into FileBrow"};
    std::vector<double> w, p, l;
    for (int r = 0; r < runs; ++r) {
      dialog.VolBrow()->setCurrentRow(1);  // [-d-]
      w.push_back(millisecondsOf([&] { dialog.DriveChanged(); }));
      p.push_back(millisecondsOf([&] {
        QCoreApplication::processEvents();
        dialog.FileBrow()->viewport()->repaint();
      }));
      if (dialog.FileBrow()->count() != static_cast<int>(kFlat)) return 1;
      pavek::DriveBrowser alone;
      l.push_back(millisecondsOf([&] { alone.pickDrive('d'); }));
    }
    row.window = median(w);
    row.paint = median(p);
    row.list = median(l);
    rows.push_back(row);
  }

  // "Efface tout" on 100,000 lines.
  {
    Row row{"clear: \"Efface tout\" of 100,000 lines"};
    std::vector<double> w, p, l;
    for (int r = 0; r < runs; ++r) {
      refill();
      w.push_back(millisecondsOf([&] { press(pavek::ControlId::ClearAll); }));
      p.push_back(millisecondsOf([&] { settle(dialog); }));
      if (!shown.empty() || box->count() != 0) return 1;
      pavek::SelectionList alone = copyOfFull();
      l.push_back(millisecondsOf([&] { alone.ClearSelection(); }));
    }
    row.window = median(w);
    row.paint = p.empty() ? 0 : median(p);
    row.list = median(l);
    rows.push_back(row);
  }

  // What the events and the repaint cost when nothing changed, for the "+paint" column.
  std::vector<double> idle;
  for (int r = 0; r < runs; ++r) idle.push_back(millisecondsOf([&] { settle(dialog); }));

  std::printf("%zu files, median of %d runs; events and repaint with nothing changed: %.3f ms\n",
              kFiles, runs, median(idle));
  std::printf("%-44s %10s %10s %10s %8s %8s\n", "step", "window ms", "+paint ms", "list ms",
              "ratio", "w/paint");
  for (const Row& row : rows) {
    if (!row.ratio) {
      std::printf("%-44s %10.3f %10s %10.3f %8s %8s\n", row.step, row.window, "-", row.list, "-",
                  "-");
      continue;
    }
    std::printf("%-44s %10.3f %10.3f %10.3f %7.2fx %7.2fx\n", row.step, row.window, row.paint,
                row.list, row.window / row.list, (row.window + row.paint) / row.list);
  }
  return 0;
}
