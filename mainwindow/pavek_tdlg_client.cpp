/*
 * Shows the main dialog and ties its controls to the command controllers. A click, a menu entry or
 * a drop reaches a handler here, which passes it to a controller owned by commands_; the MainView
 * methods work the other way, filling the lists and boxes and reporting what is selected or
 * ticked. Construction goes from controls to menus, then connections, then setup, since each step
 * looks up what the earlier ones made. busy_ and restoreMode_ record the state that closes the
 * list to dropped files.
 */
#include "mainwindow/pavek_tdlg_client.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <array>

#include "mainwindow/backup_menu.h"
#include "mainwindow/command_event.h"
#include "mainwindow/control_placer.h"
#include "mainwindow/display_text.h"
#include "mainwindow/elided_label.h"
#include "mainwindow/list_box.h"
#include "mainwindow/logo_label.h"
#include "mainwindow/resources_init.h"
#include "mainwindow/selection_list_box.h"
#include "mainwindow/selection_list_model.h"
#include "mainwindow/window_settings.h"
#include "platform/dos_path.h"
#include "qtui/desktop_notifier.h"

namespace pavek {

namespace {

// The object name given to an action in BuildMenu and searched for in MenuCommand; both must come
// from here to match.
QString menuCommandName(MenuCommandId id) {
  return QStringLiteral("cmd%1").arg(toInt(id));
}

// text holds the untranslated source string. BuildMenu passes it to tr(), so the context named in
// QT_TRANSLATE_NOOP must stay the class's full name.
struct MenuEntry {
  MenuCommandId id;
  const char* text;
};

// Menu 300 in menu order.
constexpr std::array<MenuEntry, 6> kMenu300 = {{
    {MenuCommandId::EraseFiles, QT_TRANSLATE_NOOP("pavek::pavekTDLGClient", "&Efface fichier(s).")},
    {MenuCommandId::MoveFiles, QT_TRANSLATE_NOOP("pavek::pavekTDLGClient", "&Déplace fichier(s).")},
    {MenuCommandId::CopyFiles, QT_TRANSLATE_NOOP("pavek::pavekTDLGClient", "&Copie fichier(s).")},
    {MenuCommandId::RenameFiles,
     QT_TRANSLATE_NOOP("pavek::pavekTDLGClient", "&Renommer fichier(s)")},
    {MenuCommandId::NewDirectory,
     QT_TRANSLATE_NOOP("pavek::pavekTDLGClient", "&Nouveau répertoire.")},
    {MenuCommandId::ShowAttributes,
     QT_TRANSLATE_NOOP("pavek::pavekTDLGClient", "&Voir attributs.")},
}};

}  // namespace

// selectionModel_ is built on the selection list that commands_ owns, so commands_ must stay
// declared before it in the class. The control pointers are still null while these members are
// built.
pavekTDLGClient::pavekTDLGClient(UiServices& ui, QWidget* parent)
    : QDialog(parent),
      ui_(ui),
      units_(DialogUnits::dialogFont(8)),
      commands_(std::make_unique<MainCommands>(*this, ui)),
      selectionModel_(std::make_unique<SelectionListModel>(commands_->selection())) {
  initResources();
  setObjectName(QStringLiteral("pavekTDLGClient"));
  setWindowTitle(QStringLiteral("Pavek Dorvel"));
  setFont(DialogUnits::dialogFont(8));
  BuildControls();
  setMinimumSize(sizeHint());
  commands_->fileCommands().setAskBeforeErasingAll(true);
  // The default notifier; setNotifier() can put another in its place, and an empty one turns the
  // notifications off.
  notifier_ = [](const QString& summary, const QString& body) {
    DesktopNotifier::notify(summary, body);
  };
  // Must come before WireCommands, which looks the actions up by name to connect them.
  BuildMenu();
  backupMenu_ = new BackupMenu(*commands_, this);
  WireCommands();
  SetupWindow();
  // Inside the frame the dialog is no window of its own, and Qt then keeps no default button
  // in order: as on the system, a push button with the focus is the default, and "A propos"
  // is whenever no push button has the focus.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // The signal reports focus changes of the whole application. When the focus leaves it, or goes
    // to a widget outside the dialog, the default button stays as it was.
    if (now == nullptr || !isAncestorOf(now)) return;
    auto* focused = qobject_cast<QPushButton*>(now);
    // A push button nested inside another control does not count as the dialog's own, and leaves
    // "A propos" as the default.
    QPushButton* target =
        focused != nullptr && focused->parentWidget() == this ? focused : Button(ControlId::About);
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
      if (button != target) button->setDefault(false);
    }
    target->setDefault(true);
  });
}

// The list box lets go of the model before the model and the selection list go.
pavekTDLGClient::~pavekTDLGClient() {
  // The list box is a child widget, deleted by the QWidget destructor after this class's members
  // are gone, so it outlives selectionModel_ and commands_.
  selected_->setModel(nullptr);
}

void pavekTDLGClient::setHelpServices(HelpServices* help) {
  commands_->help().setHelpServices(help);
}
// The template's size in pixels. It is also the minimum size and the base from which resizeEvent
// measures growth.
QSize pavekTDLGClient::sizeHint() const {
  return QSize(units_.x(kTemplateWidth), units_.y(kTemplateHeight));
}

void pavekTDLGClient::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Passes on just the room beyond the template: a window of 700 x 500 over a hint of 600 x 450
  // gives 100 x 50.
  layout_.apply(event->size() - sizeHint());
}

// Each action gets a name for MenuCommand to find it by and its command number as data. The
// enabled states are worked out when the menu is about to open.
void pavekTDLGClient::BuildMenu() {
  menu_ = new QMenu(tr("&Gest. Fichier"), this);
  menu_->setObjectName(QStringLiteral("menu300"));
  for (const MenuEntry& entry : kMenu300) {
    QAction* action = menu_->addAction(tr(entry.text));
    action->setObjectName(menuCommandName(entry.id));
    action->setData(toInt(entry.id));
  }
  connect(menu_, &QMenu::aboutToShow, this, &pavekTDLGClient::EnableMenu);
}

void pavekTDLGClient::WireCommands() {
  // The button is looked up by its ID at this moment, so the controls must already exist.
  const auto onClick = [this](ControlId id, void (pavekTDLGClient::*handler)()) {
    connect(Button(id), &QPushButton::clicked, this, handler);
  };
  // A chosen menu entry travels as a command event through the application, which may take
  // it (context help); the dialog runs the handler when the event reaches it.
  const auto onMenu = [this](MenuCommandId id, void (pavekTDLGClient::*handler)()) {
    // Stored under the command number that the event carries, for event() to find.
    menuHandlers_[toInt(id)] = handler;
    connect(MenuCommand(id), &QAction::triggered, this, [this, id] {
      // May live on the stack: sendEvent() delivers at once and takes no ownership, so the handler
      // has finished when it returns.
      CommandEvent command(toInt(id));
      QCoreApplication::sendEvent(this, &command);
    });
  };
  onClick(ControlId::Quit, &pavekTDLGClient::Quit);
  connect(fileBrow_, &QListWidget::itemDoubleClicked, this, &pavekTDLGClient::FileDoubleClicked);
  // The user-only signal is connected rather than Qt's itemSelectionChanged, so that clearing and
  // refilling the list in showFiles does not run the handler.
  connect(fileBrow_, &ListBox::selectionChangedByUser, this, &pavekTDLGClient::FileClicked);
  connect(volBrow_, &ListBox::selectionChangedByUser, this, &pavekTDLGClient::DriveChanged);
  onClick(ControlId::Restore, &pavekTDLGClient::Restore);
  onClick(ControlId::Backup, &pavekTDLGClient::Backup);
  onClick(ControlId::ClearAll, &pavekTDLGClient::ClearAll);
  onClick(ControlId::RemoveSelected, &pavekTDLGClient::RemoveSelected);
  onClick(ControlId::About, &pavekTDLGClient::About);
  onClick(ControlId::ExpandAll, &pavekTDLGClient::ExpandAll);
  onClick(ControlId::ExpandSelected, &pavekTDLGClient::ExpandSelected);
  onClick(ControlId::SaveSelection, &pavekTDLGClient::SaveSelection);
  onClick(ControlId::LoadSelection, &pavekTDLGClient::LoadSelection);
  onMenu(MenuCommandId::EraseFiles, &pavekTDLGClient::EraseFiles);
  onClick(ControlId::RefreshFiles, &pavekTDLGClient::RefreshFiles);
  onClick(ControlId::ArchiveName, &pavekTDLGClient::EnterArchiveName);
  onMenu(MenuCommandId::CopyFiles, &pavekTDLGClient::CopyFiles);
  onMenu(MenuCommandId::NewDirectory, &pavekTDLGClient::NewDirectory);
  onMenu(MenuCommandId::MoveFiles, &pavekTDLGClient::MoveFiles);
  onMenu(MenuCommandId::RenameFiles, &pavekTDLGClient::RenameFiles);
  onMenu(MenuCommandId::ShowAttributes, &pavekTDLGClient::ShowAttributes);
  onClick(ControlId::Help, &pavekTDLGClient::Help);
  onClick(ControlId::ComputeTotal, &pavekTDLGClient::ComputeTotal);
  connect(selected_, &SelectionListBox::pathsDropped, this, &pavekTDLGClient::DropPaths);
  connect(selectionModel_.get(), &SelectionListModel::selectionFlagsChanged, this,
          &pavekTDLGClient::takeSelectionFlags);
  // The disk count follows the options and the target drive as well as the list.
  for (QCheckBox* box : {compressCheck_, protectCheck_, treeCheck_}) {
    connect(box, &QCheckBox::toggled, this, [this] { commands_->diskEstimate().Update(); });
  }
  // This also fires when showDrives refills the combo box, not just when the user picks a drive.
  connect(driveCombo_, &QComboBox::currentIndexChanged, this,
          [this] { commands_->diskEstimate().Update(); });
}

void pavekTDLGClient::SetupWindow() {
  // Every start: the five boxes unchecked, the lists and the drive box empty, the size box
  // empty (the template's "0" does not survive setup).
  for (QCheckBox* box : {protectCheck_, compressCheck_, formatCheck_, treeCheck_, recurseCheck_}) {
    box->setChecked(false);
  }
  fileBrow_->clear();
  volBrow_->clear();
  driveCombo_->clear();
  sizeBox_->clear();
  // Comes after the clearing above, which would otherwise wipe whatever the setup shows.
  commands_->browsing().Setup();
  selected_->setHorizontalExtent(640);
}

// Gives nullptr for a command that has no entry in kMenu300.
QAction* pavekTDLGClient::MenuCommand(MenuCommandId id) const {
  return menu_->findChild<QAction*>(menuCommandName(id));
}

// Searches by object name among the direct children, so a widget inside a composite control cannot
// be taken for a template control. Static is refused because it names no single control.
QWidget* pavekTDLGClient::Control(ControlId id) const {
  if (id == ControlId::Static) return nullptr;
  return findChild<QWidget*>(ControlPlacer::objectName(id), Qt::FindDirectChildrenOnly);
}

// Gives nullptr both when the control is absent and when it is not a push button.
QPushButton* pavekTDLGClient::Button(ControlId id) const {
  return qobject_cast<QPushButton*>(Control(id));
}

// QDialog calls reject() for Esc and from its close handler, which ignores the close if the dialog
// is still visible afterwards. The empty body therefore refuses both.
void pavekTDLGClient::reject() {}

// The type test is what makes the cast to CommandEvent valid. A command without a handler is still
// reported as handled and goes no further.
bool pavekTDLGClient::event(QEvent* event) {
  if (event->type() != CommandEvent::eventType()) return QDialog::event(event);
  const auto found = menuHandlers_.find(static_cast<CommandEvent*>(event)->command());
  if (found != menuHandlers_.end()) (this->*found->second)();
  return true;
}

// Gathers neighbouring flagged rows into ranges: flags 0, 1, 1, 0, 1 give rows 1 to 2 and row 4. A
// few long ranges cost the selection model far less than one range per row.
void pavekTDLGClient::takeSelectionFlags() {
  const SelectionList& list = commands_->selection();
  QItemSelection selection;
  std::size_t row = 0;
  while (row < list.size()) {
    if (!list.item(row).selected) {
      ++row;
      continue;
    }
    const std::size_t first = row;
    while (row < list.size() && list.item(row).selected) ++row;
    // row has stopped one past the run, hence the - 1.
    selection.select(selectionModel_->index(static_cast<int>(first)),
                     selectionModel_->index(static_cast<int>(row - 1)));
  }
  // Applied in one call that replaces the old selection, so the views are told once rather than
  // for each run.
  selected_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void pavekTDLGClient::showFiles(const std::vector<std::string>& entries) {
  // Holds back painting while the list is emptied and filled.
  fileBrow_->setUpdatesEnabled(false);
  fileBrow_->clear();
  // The entries come in the list's own order: appended as they are, rather than each placed
  // by a search through those already there.
  fileBrow_->setSortingEnabled(false);
  // Each item keeps the entry's bytes beside the text it shows: a name that is not UTF-8 is
  // shown as Windows-1252 but handed back as the disk stores it.
  for (const std::string& entry : entries) {
    fileBrow_->addItem(displayText(entry), QByteArray(entry.data(), qsizetype(entry.size())));
  }
  fileBrow_->setSortingEnabled(true);
  fileBrow_->setUpdatesEnabled(true);
  const std::string& current = commands_->browsing().CurrentPath();
  browsedFolder_->setFullText(displayText(current));
  // Remembers the folder under its drive letter, "c:\docs" under 'c', for DriveChanged to read
  // later. An empty path has no letter to file it under.
  if (!current.empty()) WindowSettings::setFolder(current[0], QString::fromStdString(current));
}

// Does nothing during a job or in restore mode. A lone selection file is loaded; anything else is
// split into folder and name and added to the selection, and what cannot be added is reported in
// one message at the end.
void pavekTDLGClient::DropPaths(const QStringList& hostPaths) {
  if (busy_ || restoreMode_ || hostPaths.isEmpty()) return;
  const auto dosOf = [](const QString& host) {
    return DosPath::fromHost(QFileInfo(host).absoluteFilePath().toStdString());
  };
  // One selection file: loaded, as "Charge select." would.
  if (hostPaths.size() == 1 &&
      hostPaths.front().endsWith(QStringLiteral(".sel"), Qt::CaseInsensitive) &&
      QFileInfo(hostPaths.front()).isFile()) {
    // A selection file without a DOS path falls through to the loop below and is listed in the
    // warning.
    if (const std::optional<std::string> dos = dosOf(hostPaths.front())) {
      commands_->selectionFiles().LoadSelectionFrom(*dos);
      return;
    }
  }
  // Files and folders: added as clicks in FileBrow would add them.
  std::string outside;
  for (const QString& host : hostPaths) {
    const std::optional<std::string> dos = dosOf(host);
    // Position of the last backslash: in "c:\docs\a.txt" it is 7, so the folder is "c:\docs\" and
    // the name "a.txt".
    const std::size_t cut = dos ? dos->rfind('\\') : std::string::npos;
    // Also catches a path that ends in its backslash, such as "c:\", since it leaves no name to
    // add. npos is tested first because npos + 1 wraps to 0.
    if (!dos || cut == std::string::npos || cut + 1 >= dos->size()) {
      outside += "\n" + host.toStdString();
      continue;
    }
    const std::string name = dos->substr(cut + 1);
    // A link to a folder is added as a plain name, without the brackets that mark a folder.
    const bool directory = QFileInfo(host).isDir() && !QFileInfo(host).isSymLink();
    commands_->selection().AddEntry(dos->substr(0, cut + 1), directory ? "[" + name + "]" : name);
  }
  if (!outside.empty()) {
    ui_.messageBox(
        tr("Ces éléments ne sont sur aucun lecteur et n'ont pas été ajoutés :").toStdString() +
            outside,
        tr("Attention").toStdString(), Buttons::Ok, Icon::Warning);
  }
}

// Returns the bytes that showFiles stored with the item, not the text on screen, which may have
// been converted. An item without such data falls back to its text.
std::optional<std::string> pavekTDLGClient::selectedFile() const {
  const QList<QListWidgetItem*> items = fileBrow_->selectedItems();
  if (items.isEmpty()) return std::nullopt;
  const QVariant data = items.front()->data(Qt::UserRole);
  if (!data.isValid()) return items.front()->text().toStdString();
  const QByteArray bytes = data.toByteArray();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Both boxes get the same entries, so an entry taken from one can be found in the other by its
// text.
void pavekTDLGClient::showDrives(const std::vector<std::string>& entries) {
  volBrow_->clear();
  driveCombo_->clear();
  for (const std::string& entry : entries) {
    volBrow_->addItem(QString::fromStdString(entry));
    driveCombo_->addItem(QString::fromStdString(entry));
  }
  volBrow_->setCurrentRow(-1);
  // Needed because a combo box selects its first entry by itself when it is filled from empty.
  driveCombo_->setCurrentIndex(-1);
}

std::optional<std::string> pavekTDLGClient::selectedDrive() const {
  const QList<QListWidgetItem*> items = volBrow_->selectedItems();
  if (items.isEmpty()) return std::nullopt;
  return items.front()->text().toStdString();
}

// findText() gives -1 for an unknown entry, which leaves the combo box with no drive chosen.
void pavekTDLGClient::selectTargetDrive(std::string_view entry) {
  driveCombo_->setCurrentIndex(
      driveCombo_->findText(QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()))));
}

std::string pavekTDLGClient::driveComboText() const {
  return driveCombo_->currentText().toStdString();
}

void pavekTDLGClient::showTotal(std::string_view text) {
  sizeBox_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  // "C" shows the box counting up while it runs: painted now and then, never once per item.
  constexpr qint64 kPaintEveryMs = 40;
  // The timer is invalid until the first paint, so the first total shows at once. A total that
  // comes within 40 ms of the last paint is set but not forced onto the screen; the ordinary paint
  // event shows it once the event loop runs.
  if (sizeBox_->isVisible() &&
      (!totalPainted_.isValid() || totalPainted_.elapsed() >= kPaintEveryMs)) {
    sizeBox_->repaint();
    totalPainted_.start();
  }
}

// The queued call runs the task later from the dialog's event loop, not inside post(), and Qt
// drops it if the dialog is destroyed first.
void pavekTDLGClient::post(std::function<void()> task) {
  QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void pavekTDLGClient::showDiskEstimate(std::string_view text) {
  const QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // An unchanged text emits nothing, so repeated updates cause no needless work in the status bar.
  if (shown == diskEstimate_) return;
  diskEstimate_ = shown;
  emit diskEstimateShown(diskEstimate_);
}

void pavekTDLGClient::setMode(DialogMode mode) {
  restoreMode_ = mode == DialogMode::Restore;
  selected_->setAccessibleDescription(restoreMode_ ? tr("Catalogue") : QString());
  // The frame says it in its title and its status bar.
  emit modeShown(restoreMode_);
}

std::vector<std::size_t> pavekTDLGClient::selectedRows() const {
  // From the selection's ranges: selectedRows() tests every row against every range, which
  // takes minutes for tens of thousands of lines selected apart.
  std::vector<std::size_t> rows;
  for (const QItemSelectionRange& range : selected_->selectionModel()->selection()) {
    if (!range.isValid()) continue;
    for (int row = range.top(); row <= range.bottom(); ++row) {
      rows.push_back(static_cast<std::size_t>(row));
    }
  }
  // Ranges come in no promised order and may overlap: 5 to 6 followed by 1 to 2 must come out as
  // 1, 2, 5, 6, each row once.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

// Reads the boxes at the moment of the call; a box ticked later does not change the copy handed
// out.
OptionStates pavekTDLGClient::options() const {
  OptionStates states;
  states.tree = treeCheck_->isChecked();
  states.recurse = recurseCheck_->isChecked();
  states.quickClear = formatCheck_->isChecked();
  states.compress = compressCheck_->isChecked();
  states.protect = protectCheck_->isChecked();
  return states;
}

// Greys the controls and both menus for the length of a job, and sets the flag that DropPaths and
// isBusy() rely on.
void pavekTDLGClient::setBusy(bool busy) {
  busy_ = busy;
  for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // The menu is a child widget too, but is left to the lines below, which also handle its menu
    // bar entry and its actions.
    if (control != menu_) control->setEnabled(!busy);
  }
  backupMenu_->setBusy(busy);
  menu_->setEnabled(!busy);
  menu_->menuAction()->setEnabled(!busy);
  // A disabled menu still lets its actions be triggered (by a shortcut, say); each one is
  // disabled itself.
  for (QAction* action : menu_->actions()) action->setEnabled(!busy);
  // The loop above has enabled every entry, so the rules of menu 300 must be applied again.
  if (!busy) EnableMenu();
}

void pavekTDLGClient::showJobSummary(const JobSummary& summary) {
  const QString title = displayText(summary.title());
  // Kept as a member because the box deletes itself when it is closed.
  lastJobSummary_ = displayText(summary.text());
  auto* box = new QMessageBox(summary.stopped ? QMessageBox::Warning : QMessageBox::Information,
                              title, lastJobSummary_, QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("jobSummary"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  // With show() rather than exec(), the method returns at once and the window stays usable while
  // the box is open.
  box->setWindowModality(Qt::NonModal);
  box->show();
  // window() is the top-level window, which is the frame when the dialog sits inside one, so it is
  // the frame's activity that counts.
  if (!window()->isActiveWindow() && notifier_) {
    notifier_(title, displayText(summary.line()));
  }
}

void pavekTDLGClient::endProgram() {
  // Ends the message loop at once; exit() closes no window, so the frame asks nothing more.
  QCoreApplication::exit(0);
}

// This handler and most of those below hold no logic of their own. A new button command needs a
// handler here and its onClick line in WireCommands.
void pavekTDLGClient::Quit() {
  commands_->quit().Quit();
}
void pavekTDLGClient::FileDoubleClicked() {
  commands_->browsing().FileDoubleClicked();
}
void pavekTDLGClient::FileClicked() {
  commands_->browsing().FileClicked();
}
void pavekTDLGClient::DriveChanged() {
  // The folder browsed last on this drive, in this run or an earlier one (read before the
  // drive's root is listed and kept in its place).
  const std::optional<std::string> drive = selectedDrive();
  // The entry "[-c-]" has its drive letter at index 2; a shorter entry, or no selected drive,
  // leaves nothing to return to.
  const QString kept =
      drive && drive->size() >= 3 ? WindowSettings::folder((*drive)[2]) : QString();
  // Must come before Revisit, which then moves from the newly listed drive to the remembered
  // folder. With none remembered, the listing stays as this call left it.
  commands_->browsing().DriveChanged();
  if (!kept.isEmpty()) commands_->browsing().Revisit(kept.toStdString());
}
void pavekTDLGClient::Restore() {
  commands_->restoreMode().Restore();
}
void pavekTDLGClient::Backup() {
  commands_->backup().Backup();
}
void pavekTDLGClient::ClearAll() {
  // Emptying the list belongs to the restore mode controller, unlike the other list commands,
  // which go to selectionCommands().
  commands_->restoreMode().ClearAll();
}
void pavekTDLGClient::RemoveSelected() {
  commands_->selectionCommands().RemoveSelected();
}
void pavekTDLGClient::About() {
  commands_->help().About();
}
void pavekTDLGClient::ExpandAll() {
  commands_->selectionCommands().ExpandAll();
}
void pavekTDLGClient::ExpandSelected() {
  commands_->selectionCommands().ExpandSelected();
}
void pavekTDLGClient::SaveSelection() {
  commands_->selectionFiles().SaveSelection();
}
void pavekTDLGClient::LoadSelection() {
  commands_->selectionFiles().LoadSelection();
}
void pavekTDLGClient::RefreshFiles() {
  commands_->browsing().RefreshFiles();
}
void pavekTDLGClient::EnterArchiveName() {
  commands_->fileCommands().EnterArchiveName();
}
void pavekTDLGClient::Help() {
  commands_->help().Help();
}
void pavekTDLGClient::ComputeTotal() {
  commands_->selectionCommands().ComputeTotal();
}
void pavekTDLGClient::EraseFiles() {
  commands_->fileCommands().EraseFiles();
}
void pavekTDLGClient::MoveFiles() {
  commands_->fileCommands().MoveFiles();
}
void pavekTDLGClient::CopyFiles() {
  commands_->fileCommands().CopyFiles();
}
void pavekTDLGClient::RenameFiles() {
  commands_->fileCommands().RenameFiles();
}
void pavekTDLGClient::NewDirectory() {
  commands_->fileCommands().NewDirectory();
}
void pavekTDLGClient::ShowAttributes() {
  commands_->fileCommands().ShowAttributes();
}

// Asks the file commands controller about each entry and applies the answers. Runs when the menu
// opens and when a job ends.
void pavekTDLGClient::EnableMenu() {
  const FileCommandsController& files = commands_->fileCommands();
  const std::array<std::pair<MenuCommandId, bool>, 6> rules = {{
      {MenuCommandId::EraseFiles, files.CeEraseFiles()},
      {MenuCommandId::MoveFiles, files.CeMoveFiles()},
      {MenuCommandId::CopyFiles, files.CeCopyFiles()},
      {MenuCommandId::RenameFiles, files.CeRenameFiles()},
      {MenuCommandId::NewDirectory, files.CeNewDirectory()},
      {MenuCommandId::ShowAttributes, files.CeShowAttributes()},
  }};
  // MenuCommand() is used without a null test, so each ID in rules must also be in kMenu300. A new
  // entry needs a line in both tables and an onMenu line in WireCommands.
  for (const auto& [id, enabled] : rules) MenuCommand(id)->setEnabled(enabled);
}

}  // namespace pavek
