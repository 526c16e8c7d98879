/*
 * Drives the Qt side of the program's user interface services through real dialogs: message boxes,
 * disk requests, text input and file choice, then the event pump, the wait cursor and the progress
 * window. A dialog call blocks, so each test first registers a function that inspects the window
 * and presses a button or key, then compares what the call returns. Drive table, current directory
 * and pump interval are shared by the whole process, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "modal_driver.h"
#include "platform/current_directories.h"
#include "platform/drive_table.h"
#include "progress/t_install_window.h"
#include "qtui/dialog_button_order_style.h"
#include "qtui/file_filter.h"
#include "qtui/input_box.h"
#include "qtui/qt_ui_services.h"
#include "qtui/throttled_pump.h"
#include "test_directory.h"

namespace pavek {
namespace {

using test::buttonTextsLeftToRight;
using test::whenModal;

TEST(FileFilter, DosFiltersBecomeQtNameFilters) {
  struct Case {
    const char* dos;
    QStringList qt;
  };
  // A DOS filter alternates label and patterns, split by |, with ; between patterns. *.* becomes
  // *, since in Qt the former would miss names without a dot. Each pattern is offered as written,
  // in lower case and in upper case, without repeats: *.Txt gives three forms, *.SEL two and *.001
  // one. An empty filter matches every file.
  const Case cases[] = {
      {"ARCHIVE|*.001;*.002|TOUT|*.*", {"ARCHIVE (*.001 *.002)", "TOUT (*)"}},
      // DOS names ignore case: a set saved as "x.sel" is offered as well.
      {"Selection|*.SEL", {"Selection (*.SEL *.sel)"}},
      {"Mixte|*.Txt", {"Mixte (*.Txt *.txt *.TXT)"}},
      {"", {"*"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nameFiltersFromDos(c.dos), c.qt) << c.dos;
  }
}

// One message box: what the caller asks for, what must be on screen, what the user presses and the
// answer that must come back.
struct BoxCase {
  Buttons buttons;
  Icon icon;
  QMessageBox::Icon qtIcon;
  QStringList buttonsLeftToRight;
  QMessageBox::StandardButton press;  // NoButton: Esc
  Answer expected;
};

TEST(QtUiServicesMessageBox, CaptionButtonsIconAndAnswer) {
  // Esc has a meaning in each set tried with it: it answers No where there is a No, and Ok when OK
  // is the only button.
  const BoxCase cases[] = {
      {Buttons::YesNo,
       Icon::Stop,
       QMessageBox::Critical,
       {"Oui", "Non"},
       QMessageBox::Yes,
       Answer::Yes},
      {Buttons::YesNo,
       Icon::Question,
       QMessageBox::Question,
       {"Oui", "Non"},
       QMessageBox::No,
       Answer::No},
      {Buttons::YesNo,
       Icon::Warning,
       QMessageBox::Warning,
       {"Oui", "Non"},
       QMessageBox::NoButton,
       Answer::No},
      {Buttons::YesAllNo,
       Icon::Warning,
       QMessageBox::Warning,
       {"Oui", "Oui à tout", "Non"},
       QMessageBox::YesToAll,
       Answer::All},
      {Buttons::YesAllNo,
       Icon::Warning,
       QMessageBox::Warning,
       {"Oui", "Oui à tout", "Non"},
       QMessageBox::NoButton,
       Answer::No},
      {Buttons::OkCancel,
       Icon::Warning,
       QMessageBox::Warning,
       {"OK", "Annuler"},
       QMessageBox::Cancel,
       Answer::Cancel},
      {Buttons::OkCancel,
       Icon::None,
       QMessageBox::NoIcon,
       {"OK", "Annuler"},
       QMessageBox::Ok,
       Answer::Ok},
      {Buttons::Ok, Icon::None, QMessageBox::NoIcon, {"OK"}, QMessageBox::NoButton, Answer::Ok},
  };
  QtUiServices ui;
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.buttonsLeftToRight.join(' ').toStdString());
    // Set inside the handler once the box has the right type. The ASSERT there leaves only the
    // handler, so this flag is what tells that the checks were reached.
    bool seen = false;
    whenModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      seen = true;
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Erreur d'effacement"));
      EXPECT_EQ(box->text(), QStringLiteral("Fichier <b>é</b> ?"));
      // Plain text keeps the <b> in a file name visible as typed; as rich text it would be taken
      // for markup.
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_EQ(box->icon(), c.qtIcon);
      EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
      EXPECT_EQ(buttonTextsLeftToRight(box), c.buttonsLeftToRight);
      if (c.press == QMessageBox::NoButton) {
        // Esc goes through the box's own key handling, so the mapping from Esc to an answer is
        // tested as well.
        QTest::keyClick(box, Qt::Key_Escape);
      } else {
        box->button(c.press)->click();
      }
    });
    // Blocks until the handler above has pressed something, so the captured case and flag are
    // still alive when it runs.
    EXPECT_EQ(ui.messageBox("Fichier <b>é</b> ?", "Erreur d'effacement", c.buttons, c.icon),
              c.expected);
    EXPECT_TRUE(seen);
  }
}

TEST(QtUiServicesMessageBox, FirstButtonIsTheDefault) {
  QtUiServices ui;
  whenModal([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Yes));
    // Return goes to the box, not to a button, so the Yes below comes from the default button.
    QTest::keyClick(box, Qt::Key_Return);
  });
  EXPECT_EQ(ui.messageBox("Question ?", "Attention", Buttons::YesNo, Icon::Question), Answer::Yes);
}

TEST(QtUiServicesMessageBox, ButtonOrderStyleKeepsAffirmativeFirst) {
  DialogButtonOrderStyle style(QStringLiteral("Fusion"));
  EXPECT_EQ(style.styleHint(QStyle::SH_DialogButtonLayout), QDialogButtonBox::WinLayout);
  // The application itself must run with this style, or the left-to-right orders expected in these
  // tests would depend on the desktop's habits.
  EXPECT_NE(dynamic_cast<DialogButtonOrderStyle*>(QApplication::style()), nullptr);
}

TEST(QtUiServicesDisk, RequestBoxIsRequeteWithOkOrOkCancel) {
  QtUiServices ui;
  whenModal([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Requete"));
    EXPECT_EQ(box->text(), QStringLiteral("Veuillez insérer le disk 2."));
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    // A request with OK alone has no icon; the one that can be cancelled, below, is shown as a
    // warning.
    EXPECT_EQ(buttonTextsLeftToRight(box), QStringList{"OK"});
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(ui.requestDisk("Veuillez insérer le disk 2.", 2, 'a', Buttons::Ok), Answer::Ok);

  // A handler serves one window, so the second request needs its own.
  whenModal([](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Requete"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(buttonTextsLeftToRight(box), (QStringList{"OK", "Annuler"}));
    box->button(QMessageBox::Cancel)->click();
  });
  EXPECT_EQ(ui.requestDisk("Veuillez insérer le premier disk .", 1, 'a', Buttons::OkCancel),
            Answer::Cancel);
}

// Types text key by key, accented letters included.
void typeText(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &release);
  }
}

// One input box. The limit counts UTF-8 bytes, an empty typed text leaves the initial one alone,
// and ok chooses between accepting and Esc.
struct InputCase {
  const char* initial;
  int maxChars;
  bool secret;
  const char* typed;
  bool ok;
  std::optional<std::string> expected;
};

TEST(QtUiServicesInput, TitlePromptLimitEchoAndAnswer) {
  // Five é are ten bytes; with a limit of 8 the first four fit and the fifth is refused.
  const InputCase cases[] = {
      // The ninth character of an eight-character name cannot be typed.
      {"", 8, false, "abcdefghij", true, "abcdefgh"},
      {"pak", 8, false, "", true, "pak"},
      // Accents count for their two bytes in the caller's buffer.
      {"", 8, false, "ééééé", true, "éééé"},
      {"", 15, true, "secret", true, "secret"},
      {"pak", 8, false, "xyz", false, std::nullopt},
  };
  QtUiServices ui;
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.typed);
    whenModal([&](QWidget* modal) {
      auto* box = qobject_cast<InputBox*>(modal);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Entrez le nom de votre archive."));
      EXPECT_EQ(box->promptLabel()->text(), QStringLiteral("8 caractères maximum."));
      EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
      EXPECT_EQ(box->edit()->echoMode(), c.secret ? QLineEdit::Password : QLineEdit::Normal);
      EXPECT_EQ(box->edit()->text(), QString::fromUtf8(c.initial));
      // Typing replaces the initial text; with nothing to type, the box must give back what it was
      // opened with.
      if (*c.typed != '\0') {
        box->edit()->clear();
        typeText(box->edit(), QString::fromUtf8(c.typed));
      }
      if (c.ok) {
        box->accept();
      } else {
        // Esc gives no value at all, even after text was typed, so the caller can tell a cancelled
        // box from an empty answer.
        QTest::keyClick(box, Qt::Key_Escape);
      }
    });
    EXPECT_EQ(ui.inputBox("Entrez le nom de votre archive.", "8 caractères maximum.", c.initial,
                          c.maxChars, c.secret),
              c.expected);
  }
}

// Gives each test a drive x: backed by a temporary directory, with \docs as the current directory
// and one file in it.
class QtUiServicesFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the table is replaced, so that TearDown can hand the original drives to the
    // tests that follow.
    saved_ = DriveTable::current();
    dir_.makeDirectory("x/docs");
    dir_.writeFile("x/docs/jour.sel", std::string("0\n"));
    Drive x;
    x.letter = 'x';
    x.root = dir_.join("x");
    DriveTable::setCurrent(DriveTable({x}));
    // The order matters: the new table must be in place before x is made current, and x must be
    // current before \docs is looked up on it.
    CurrentDirectories::instance().reset();
    ASSERT_TRUE(CurrentDirectories::instance().setCurrentDrive('x'));
    ASSERT_TRUE(CurrentDirectories::instance().changeDirectory("\\docs"));
  }
  void TearDown() override {
    // Forgets the directory on x: before that drive leaves the table.
    CurrentDirectories::instance().reset();
    DriveTable::setCurrent(saved_);
  }

  test::TestDirectory dir_;
  DriveTable saved_;
};

TEST_F(QtUiServicesFiles, OpenStartsInTheBrowsedDirectoryAndAnswersADosPath) {
  QtUiServices ui;
  // Comparing QDir objects rather than strings lets differences in spelling, such as a trailing
  // slash, pass.
  EXPECT_EQ(QDir(ui.startDirectory()), QDir(QString::fromStdString(dir_.join("x/docs"))));
  whenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(QDir(dialog->directory()), QDir(QString::fromStdString(dir_.join("x/docs"))));
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"ARCHIVE (*.001 *.002)", "TOUT (*)"}));
    // Typed as a person does: selectFile leaves the name line alone once it has the focus,
    // which it has at once when another window of the program was active before.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // The line is looked up by the object name Qt gives it in its own file dialog; a native dialog
    // would have no such child.
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("jour.sel"));
    // QFileDialog makes accept() protected, while QDialog has it public. The call is virtual, so
    // the file dialog's own version still runs and checks the name.
    static_cast<QDialog*>(dialog)->accept();
  });
  // The host path under the temporary directory comes back as a DOS path on x:, with backslashes.
  EXPECT_EQ(ui.openFileDialog("ARCHIVE|*.001;*.002|TOUT|*.*"),
            std::optional<std::string>("x:\\docs\\jour.sel"));
}

TEST_F(QtUiServicesFiles, SaveOffersSelectionFilesAndCancelAnswersNothing) {
  QtUiServices ui;
  whenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Selection (*.SEL *.sel)"});
    dialog->reject();
  });
  // A cancelled dialog gives no value, not an empty path.
  EXPECT_EQ(ui.saveFileDialog("Selection|*.SEL"), std::nullopt);
}

TEST_F(QtUiServicesFiles, ChosenPathsAreAnsweredAsDosPathsUnderTheirDrive) {
  // The file new.sel does not exist: the path is translated by its place under the drive's root,
  // as saving a new file needs.
  EXPECT_EQ(QtUiServices::answerPath(QString::fromStdString(dir_.join("x/docs/new.sel"))),
            "x:\\docs\\new.sel");
  // Outside every drive the host path stays usable by the file services.
  EXPECT_EQ(QtUiServices::answerPath(QStringLiteral("/nowhere/../tmp/a.sel")), "/tmp/a.sel");
}

TEST(QtUiServicesPump, HandlesPendingEventsAtMostOncePerInterval) {
  QtUiServices ui;
  // The interval is static, so it is put back at the end for other tests.
  const auto saved = ThrottledPump::interval();
  int handled = 0;
  QObject target;
  // A queued call runs when the event loop handles it, not when it is posted, so the counter shows
  // whether a pump really handled events.
  const auto post = [&] {
    QMetaObject::invokeMethod(
        &target, [&] { ++handled; }, Qt::QueuedConnection);
  };

  // With an interval of zero, the next call makes a pass at once.
  ThrottledPump::setInterval(std::chrono::microseconds(0));
  post();
  ui.pumpMessages();
  EXPECT_EQ(handled, 1);

  // Right after a pass, a long interval keeps the next calls to a look at the clock.
  ThrottledPump::setInterval(std::chrono::hours(1));
  post();
  const long passes = ThrottledPump::passes();
  // A thousand calls within the hour must neither run the posted event nor add a pass.
  for (int i = 0; i < 1000; ++i) ui.pumpMessages();
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(ThrottledPump::passes(), passes);

  ThrottledPump::setInterval(std::chrono::microseconds(0));
  ui.pumpMessages();
  // The event held back by the long interval was delayed, not lost: the next pass handles it.
  EXPECT_EQ(handled, 2);
  ThrottledPump::setInterval(saved);
}

TEST(QtUiServicesPump, NeverWaitsForEvents) {
  QtUiServices ui;
  const auto saved = ThrottledPump::interval();
  ThrottledPump::setInterval(std::chrono::microseconds(0));
  bool fired = false;
  // Due in an hour, so a pump that waited for the next event would hang here instead of returning.
  QTimer::singleShot(std::chrono::hours(1), [&] { fired = true; });
  ui.pumpMessages();  // returns although a timer is pending
  EXPECT_FALSE(fired);
  ThrottledPump::setInterval(saved);
}

TEST(QtUiServicesCursor, WaitCursorOnAndOffLikeTheSystemPointer) {
  QtUiServices ui;
  ui.setWaitCursor(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  ui.setWaitCursor(true);
  // One off ends two ons. Qt stacks its override cursors and wants one restore for each set, so
  // the service must not pass repeated calls straight on.
  ui.setWaitCursor(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // An off with no wait cursor set changes nothing.
  ui.setWaitCursor(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtUiServicesProgress, MakesAnInstallWindowThatClearsTheFlag) {
  QtUiServices ui;
  // Declared before the window, which holds its address, so it outlives the window.
  std::uint16_t flag = 1;
  // The caller owns the window and destroys it when the pointer goes out of scope.
  std::unique_ptr<ProgressWindow> window = ui.makeProgressWindow(&flag);
  EXPECT_NE(dynamic_cast<TInstallWindow*>(window.get()), nullptr);
  EXPECT_EQ(flag, 0);
}

}  // namespace
}  // namespace pavek
