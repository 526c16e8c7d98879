#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "disk_shelf.h"
#include "engine/opened_set.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "modal_driver.h"
#include "platform/drive_table.h"
#include "qtui/input_box.h"
#include "qtui/qt_ui_services.h"
#include "scripted_ui.h"
#include "test_directory.h"

namespace pavek {
namespace {

// The window's own boxes, with the shelf answering the disk requests.
class ShelfQtUi : public QtUiServices {
 public:
  explicit ShelfQtUi(test::DiskShelf& shelf) : shelf_(shelf) {}
  Answer requestDisk(std::string_view, int volume, char, Buttons) override {
    shelf_.insert(volume == kLastDisk ? shelf_.highest() : volume);
    return Answer::Ok;
  }

 private:
  test::DiskShelf& shelf_;
};

// One box of the code dialogue: what it must show, and what the person does there.
struct Step {
  std::string text;   // the input box's prompt or the message box's text
  std::string typed;  // typed into an input box (pasted in one piece)
};

// Answers the boxes one after the other, recording what each showed. Boxes past the steps
// are answered with a code typed the same twice, so a wrong dialogue ends (and fails).
void answer(const std::vector<Step>& steps, std::size_t at, std::vector<std::string>& shown) {
  if (at > steps.size() + 8) return;
  test::whenModal([&steps, at, &shown](QWidget* modal) {
    answer(steps, at + 1, shown);
    const std::string typed = at < steps.size() ? steps[at].typed : "fin";
    if (auto* box = qobject_cast<InputBox*>(modal)) {
      shown.push_back(box->promptLabel()->text().toStdString());
      EXPECT_EQ(box->edit()->echoMode(), QLineEdit::Password);
      box->edit()->clear();
      box->edit()->insert(QString::fromStdString(typed));
      box->accept();
      return;
    }
    for (QLabel* label : modal->findChildren<QLabel*>()) {
      if (!label->text().isEmpty() && label->pixmap().isNull()) {
        shown.push_back(label->text().toStdString());
        break;
      }
    }
    QTest::keyClick(modal, Qt::Key_Return);
  });
}

// The code of a new set, through the window's own input boxes: a code pasted past 79
// characters is refused rather than cut by the box, two codes that differ start over, and
// the set opens with the code typed twice.
TEST(CodeConfirmationWindowTest, TheCodeIsAskedTwiceInTheWindowsBoxes) {
  test::TestDirectory source;
  test::DiskShelf shelf('a', 64 * 1024);
  const DriveTable saved = DriveTable::current();
  DriveTable::setCurrent(DriveTable({Drive{'c', source.path()}, shelf.drive()}));
  source.writeFile("a.txt", std::string(3000, 'a'));
  ShelfQtUi ui(shelf);
  {
    pavekTDLGClient dialog(ui);
    dialog.show();
    QCoreApplication::processEvents();
    dialog.Commands().selection().AddEntry("c:\\", "a.txt");
    dialog.ProtectCheck()->setChecked(true);
    const std::string longCode(100, 'k');
    const std::vector<Step> steps = {
        {"Entrez votre code:", longCode},
        {"Le code ne peut pas dépasser 79 caractères.", ""},
        {"Entrez votre code:", "sésame"},
        {"Confirmez votre code:", "sesame"},
        {"Les deux codes ne sont pas identiques : recommencez.", ""},
        {"Entrez votre code:", "sésame"},
        {"Confirmez votre code:", "sésame"},
    };
    std::vector<std::string> shown;
    answer(steps, 0, shown);
    dialog.Backup();
    std::vector<std::string> expected;
    for (const Step& s : steps) expected.push_back(s.text);
    EXPECT_EQ(shown, expected);
  }
  test::ScriptedUi reader;
  shelf.attach(reader);
  reader.expectInput("Entrez votre code:", std::string("sésame"));
  OpenedSet set(reader, 'a');
  EXPECT_TRUE(set.isOpen());
  EXPECT_TRUE(reader.allExpectationsMet());
  DriveTable::setCurrent(saved);
}

}  // namespace
}  // namespace pavek
