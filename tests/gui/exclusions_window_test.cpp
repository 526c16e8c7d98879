/*
 * Checks that exclusion patterns set in one main window are found by the next one, are shown in
 * its status bar, and are read correctly from the dialog's text. The stored settings outlast a
 * window and a test, so they are emptied before the first test and after each one.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <memory>

#include "mainwindow/backup_menu.h"
#include "mainwindow/elided_label.h"
#include "mainwindow/exclusions_dialog.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "platform/drive_table.h"
#include "scripted_ui.h"
#include "shell/pavek_app.h"
#include "shell/sdi_dec_frame.h"

namespace pavek {
namespace {

class ExclusionsWindowTest : public ::testing::Test {
 protected:
  // Runs after the test body, even when an ASSERT cut it short, and so after the frames local to
  // that body are gone.
  ~ExclusionsWindowTest() override { ExclusionsDialog::save({}); }
  std::unique_ptr<SDIDecFrame> newFrame() {
    auto frame = std::make_unique<SDIDecFrame>(ui, nullptr, QString::fromUtf8(pavekApp::kName));
    frame->show();
    QCoreApplication::processEvents();
    return frame;
  }
  static ElidedLabel* statusLabel(SDIDecFrame& frame) {
    return frame.statusBar()->findChild<ElidedLabel*>(QStringLiteral("exclusions"));
  }
  test::ScriptedUi ui;
};

TEST_F(ExclusionsWindowTest, ExclusionsAreKeptBetweenRunsAndShownInTheStatusBar) {
  ExclusionsDialog::save({});
  {
    auto frame = newFrame();
    ASSERT_NE(statusLabel(*frame), nullptr);
    EXPECT_FALSE(statusLabel(*frame)->isVisible());
    EXPECT_EQ(frame->Client()->Backups().ExcludeAction()->text(), QStringLiteral("&Exclure..."));
    // Puts the settings in place without opening the dialog. After applyExclusions the label is
    // visible and the next frame finds the patterns.
    frame->Client()->Commands().exclusions().apply({.patterns = {"*.o", ".git"}});
    frame->Client()->Backups().applyExclusions(true);
    EXPECT_TRUE(statusLabel(*frame)->isVisible());
    EXPECT_EQ(statusLabel(*frame)->toolTip(), QStringLiteral("Exclusions : *.o, .git"));
  }
  // The first frame was destroyed at the end of the block, so what this one knows comes from the
  // stored settings.
  auto again = newFrame();
  const auto& kept = again->Client()->Commands().exclusions().settings();
  EXPECT_EQ(kept.patterns, (std::vector<std::string>{"*.o", ".git"}));
  // The patterns are in force for the selection too, not merely displayed.
  EXPECT_NE(again->Client()->Commands().selection().excludeRules(), nullptr);
  EXPECT_TRUE(statusLabel(*again)->isVisible());
  EXPECT_EQ(statusLabel(*again)->toolTip(), QStringLiteral("Exclusions : *.o, .git"));
  // Busy, the menu cannot be used.
  again->Client()->setBusy(true);
  EXPECT_FALSE(again->Client()->Backups().ExcludeAction()->isEnabled());
  again->Client()->setBusy(false);
  EXPECT_TRUE(again->Client()->Backups().ExcludeAction()->isEnabled());
}

TEST_F(ExclusionsWindowTest, TheDialogTakesOnePatternALine) {
  ExclusionsDialog dialog({.patterns = {"build/"}, .excludeCaches = true});
  EXPECT_EQ(dialog.Patterns()->toPlainText(), QStringLiteral("build/\n"));
  EXPECT_TRUE(dialog.Caches()->isChecked());
  dialog.Patterns()->setPlainText(QStringLiteral("*.o\n\n  \nsp ace  \nnode_modules/"));
  dialog.Caches()->setChecked(false);
  const auto settings = dialog.settings();
  // Five lines give three patterns: the empty line and the one of two spaces are dropped, and "sp
  // ace  " loses its trailing spaces but keeps the inner one.
  EXPECT_EQ(settings.patterns, (std::vector<std::string>{"*.o", "sp ace", "node_modules/"}));
  EXPECT_FALSE(settings.excludeCaches);
}

}  // namespace
}  // namespace pavek
