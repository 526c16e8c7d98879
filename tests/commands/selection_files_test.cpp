#include <gtest/gtest.h>

#include <string>

#include "dialog_fixture.h"

namespace pavek {
namespace {

using test::Texts;

// "Sauve select." and "Charge select." with their dialogs and messages.
class SelectionFilesTest : public test::DialogFixture {
 protected:
  SelectionFilesController& files() { return commands_.selectionFiles(); }
  std::string fileBytes(const std::string& relative) const {
    const auto bytes = test::TestDirectory::readFile(dir_.join(relative));
    return std::string(bytes.begin(), bytes.end());
  }
  void expectEveryPrompt(Icon icon) const {
    for (const test::Prompt& p : ui_.prompts()) {
      if (p.kind != test::Prompt::Kind::Message) {
        EXPECT_EQ(p.text, "Selection|*.SEL");
        continue;
      }
      EXPECT_EQ(p.buttons, Buttons::Ok) << p.text;
      EXPECT_EQ(p.icon, icon) << p.text;
    }
  }
};

TEST_F(SelectionFilesTest, SaveAndLoadAgainAfterARestart) {
  pickDrive("[-c-]");
  click("[DOS]");
  click("AUTOEXEC.BAT");
  click("[TMP]");
  ui_.expectSaveFile("c:\\TMP\\Mine.SEL");
  files().SaveSelection();
  EXPECT_EQ(fileBytes("c/TMP/Mine.SEL"), "3\nc:\\[DOS]\nc:\\AUTOEXEC.BAT\nc:\\TMP\\\n");
  EXPECT_EQ(ui_.waitCursorDepth(), 0);

  // Another run of the program: a new dialog state, the same drives.
  test::ScriptedUi ui;
  test::FakeMainView view;
  MainCommands restarted(view, ui);
  dir_.writeFile("c/AUTOEXEC.BAT", std::string(12, 'a'));  // counted again as it is now
  ui.expectOpenFile("c:\\tmp\\mine.sel");                  // found ignoring case
  restarted.selectionFiles().LoadSelection();
  EXPECT_EQ(restarted.selection().texts(), (Texts{"c:\\[DOS]", "c:\\AUTOEXEC.BAT", "c:\\TMP\\"}));
  EXPECT_EQ(view.totals.back(), "12.");
  EXPECT_TRUE(ui.allExpectationsMet());
  EXPECT_EQ(ui.waitCursorDepth(), 0);
  EXPECT_EQ(ui.prompts().size(), 1u);
}

TEST_F(SelectionFilesTest, SavingMessagesAndWhatTheyLeave) {
  // An empty list: the message, and no dialog.
  ui_.expectMessage("Aucun fichier dans la boite de sélection ! ");
  files().SaveSelection();
  ASSERT_EQ(ui_.prompts().size(), 1u);
  EXPECT_EQ(ui_.prompts()[0].caption, "Erreur");

  pickDrive("[-c-]");
  click("Readme.TXT");
  // Cancelled: nothing written, nothing said.
  ui_.expectSaveFile(std::nullopt);
  files().SaveSelection();
  // A name typed without an extension is used as typed.
  ui_.expectSaveFile("c:\\plain");
  files().SaveSelection();
  EXPECT_EQ(fileBytes("c/plain"), "1\nc:\\Readme.TXT\n");
  // No such folder: the old file of that name elsewhere stays, the list too.
  ui_.expectSaveFile("c:\\Nowhere\\x.sel");
  ui_.expectMessage("Impossible d'écrire dans ce fichier");
  files().SaveSelection();
  EXPECT_EQ(ui_.prompts().back().caption, "Erreur");
  EXPECT_EQ(items(), (Texts{"c:\\Readme.TXT"}));
  EXPECT_EQ(fileBytes("c/plain"), "1\nc:\\Readme.TXT\n");
  EXPECT_TRUE(ui_.allExpectationsMet());
  EXPECT_EQ(ui_.waitCursorDepth(), 0);
  expectEveryPrompt(Icon::Warning);
}

// Each row of loading's failures: the messages in order with their captions, and the list and
// the size box afterwards. The list held an item before each load.
TEST_F(SelectionFilesTest, LoadingFailures) {
  struct Message {
    std::string text;
    std::string caption;
  };
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // none: no such file
    std::vector<Message> messages;
    Texts items;
    std::string sizeBox;
  };
  const Message unreadable{"Impossible de lire ce fichier", "Erreur"};
  const Message corrupt{"Fichier corrompu.", "Erreur"};
  const Message missing{"Certains fichiers n'ont pu etre trouvés, ils ont été vidés de la liste",
                        "ERREUR"};
  const std::vector<Case> cases = {
      {"cannot be opened", std::nullopt, {unreadable, corrupt}, {}, "0."},
      {"empty", "", {unreadable, corrupt}, {}, "0."},
      {"count not a number", "x\nc:\\AUTOEXEC.BAT\n", {corrupt}, {}, "0."},
      {"count 0", "0\n", {corrupt}, {}, "0."},
      {"fewer lines than the count",
       "2\nc:\\AUTOEXEC.BAT\n",
       {unreadable},
       {"c:\\AUTOEXEC.BAT"},
       "10."},
      {"items no longer on disk",
       "3\nc:\\gone\nc:\\Readme.TXT\nc:\\[Gone]\n",
       {missing},
       {"c:\\Readme.TXT"},
       "20."},
      // Told once, at the end, however many lines named nothing.
      {"lines that name no path",
       "4\n\nhello\nc:\\Readme.TXT\n\n",
       {missing},
       {"c:\\Readme.TXT"},
       "20."},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), {corrupt}, {}, "0."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptedUi ui;
    test::FakeMainView view;
    MainCommands commands(view, ui);
    if (c.bytes) dir_.writeFile("c/case.sel", *c.bytes);
    ui.expectOpenFile("c:\\case.sel");
    for (const Message& m : c.messages) ui.expectMessage(m.text);
    commands.selection().insertSorted("c:\\TMP\\");
    commands.selectionFiles().LoadSelection();
    EXPECT_TRUE(ui.allExpectationsMet());
    ASSERT_EQ(ui.prompts().size(), c.messages.size() + 1);
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      EXPECT_EQ(ui.prompts()[i + 1].caption, c.messages[i].caption);
      EXPECT_EQ(ui.prompts()[i + 1].icon, Icon::Warning);
    }
    EXPECT_EQ(commands.selection().texts(), c.items);
    EXPECT_EQ(view.totals.back(), c.sizeBox);
    EXPECT_EQ(ui.waitCursorDepth(), 0);
    if (c.bytes) {
      EXPECT_EQ(fileBytes("c/case.sel"), *c.bytes);
    }
    test::TestDirectory::removeTree(dir_.join("c/case.sel"));
  }
}

TEST_F(SelectionFilesTest, NamesInWindows1252AndCrLfLinesLoad) {
  dir_.writeFile("c/DOS/caf\xc3\xa9.txt", "1234");  // "café.txt" as UTF-8 on disk
  dir_.writeFile("c/DOS/na\xefve.txt", "12");       // a name on disk that is not UTF-8
  dir_.writeFile("c/old.sel",
                 "3\r\nc:\\DOS\\caf\xe9.txt\r\nc:\\DOS\\na\xefve.txt\r\nc:\\TMP\\\r\n");
  ui_.expectOpenFile("c:\\old.sel");
  files().LoadSelection();
  EXPECT_EQ(items(), (Texts{"c:\\DOS\\caf\xc3\xa9.txt", "c:\\DOS\\na\xefve.txt", "c:\\TMP\\"}));
  EXPECT_EQ(sizeBox(), "6.");
  EXPECT_TRUE(ui_.allExpectationsMet());
  EXPECT_EQ(ui_.prompts().size(), 1u);
}

TEST_F(SelectionFilesTest, CancellingTheOpenDialogLeavesAnEmptyList) {
  pickDrive("[-c-]");
  click("AUTOEXEC.BAT");
  ui_.expectOpenFile(std::nullopt);
  files().LoadSelection();
  EXPECT_TRUE(items().empty());
  EXPECT_EQ(sizeBox(), "0.");
  EXPECT_EQ(ui_.prompts().size(), 1u);
  EXPECT_EQ(ui_.prompts()[0].text, "Selection|*.SEL");
}

}  // namespace
}  // namespace pavek
