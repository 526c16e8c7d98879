#include "pavek_tdlg_client.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <algorithm>

#include "command_event.h"
#include "drive_table.h"
#include "logo_label.h"
#include "pavek_tdlg_client_xfer.h"
#include "resources_init.h"

namespace pavek {

namespace {

// Zeros at program start; setup copies it into the controls.
pavekTDLGClientXfer pavekTDLGClientXferData;

QFont dialogFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("sans-serif")});
  font.setPointSize(8);
  return font;
}

QString controlName(int id) {
  return QStringLiteral("ctl%1").arg(id);
}

struct MenuEntry {
  int id;
  const char* text;
};

// Menu 300 in menu order.
constexpr std::array<MenuEntry, 6> kMenu300 = {{
    {302, "&Efface fichier(s)."},
    {306, "&Déplace fichier(s)."},
    {305, "&Copie fichier(s)."},
    {301, "&Renommer fichier(s)"},
    {303, "&Nouveau répertoire."},
    {304, "&Voir attributs."},
}};

}  // namespace

pavekTDLGClient::pavekTDLGClient(UiServices& ui, QWidget* parent)
    : QDialog(parent), ui_(ui), units_(dialogFont()) {
  initResources();
  setObjectName(QStringLiteral("pavekTDLGClient"));
  setWindowTitle(QStringLiteral("Pavek Dorvel"));
  setFont(dialogFont());
  BuildControls();
  BuildMenu();
  WireCommands();
  SetupWindow();
  // Inside the frame the dialog is no window of its own, and Qt then keeps no default button
  // in order: as on the system, a push button with the focus is the default, and "A propos"
  // is whenever no push button has the focus.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now == nullptr || !isAncestorOf(now)) return;
    auto* focused = qobject_cast<QPushButton*>(now);
    QPushButton* target =
        focused != nullptr && focused->parentWidget() == this ? focused : Button(998);
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
      if (button != target) button->setDefault(false);
    }
    target->setDefault(true);
  });
}

pavekTDLGClient::~pavekTDLGClient() = default;

QSize pavekTDLGClient::sizeHint() const {
  return QSize(units_.x(kTemplateWidth), units_.y(kTemplateHeight));
}

void pavekTDLGClient::BuildControls() {
  // Template order, which is also the tab order.
  const auto place = [this](QWidget* widget, int id, const QString& text, int x, int y, int w,
                            int h) {
    widget->setObjectName(controlName(id));
    widget->setAccessibleName(text);
    widget->setGeometry(units_.rect(x, y, w, h));
    return widget;
  };
  const auto label = [&](const QString& text, int x, int y, int w, int h) {
    auto* widget = new QLabel(text, this);
    widget->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    widget->setTextFormat(Qt::PlainText);
    place(widget, -1, text, x, y, w, h);
  };
  const auto button = [&](int id, const QString& text, int x, int y, int w, int h) {
    auto* widget = new QPushButton(text, this);
    widget->setFocusPolicy(Qt::StrongFocus);
    place(widget, id, text, x, y, w, h);
    return widget;
  };
  const auto check = [&](int id, const QString& text, int y) {
    auto* widget = new QCheckBox(text, this);
    widget->setFocusPolicy(Qt::StrongFocus);
    place(widget, id, text, 12, y, 57, 14);
    return widget;
  };
  const auto list = [&](int id, const QString& name, int x, int y, int w, int h) {
    auto* widget = new ListBox(this);
    place(widget, id, name, x, y, w, h);
    return widget;
  };

  label(QStringLiteral("Taille Sélection"), 197, 6, 63, 8);
  label(QStringLiteral("Répertoires sources"), 87, 6, 96, 8);
  auto* logo = new LogoLabel(QPixmap(QStringLiteral(":/pavek/bitmap/1122.png")), this);
  place(logo, 122, QStringLiteral("Logo"), 7, 4, 72, 26);
  button(119, QStringLiteral("Charge select."), 6, 46, 66, 14);
  button(120, QStringLiteral("Sauve select."), 6, 62, 66, 14);
  label(QStringLiteral("Lecteur selec"), 6, 87, 66, 8);

  DriveCombo = new QComboBox(this);
  DriveCombo->setEditable(false);
  DriveCombo->setFocusPolicy(Qt::ClickFocus);
  place(DriveCombo, 118, QStringLiteral("DriveCombo"), 6, 96, 66, 51);
  // The template's height includes the dropped-down list; the closed box keeps its own.
  const int closedHeight = DriveCombo->sizeHint().height();
  const int listHeight = units_.y(51) - closedHeight;
  DriveCombo->setMaxVisibleItems(std::max(3, listHeight / std::max(1, fontMetrics().height())));
  DriveCombo->resize(DriveCombo->width(), closedHeight);

  button(115, QStringLiteral("Nom archive"), 6, 111, 66, 14);
  TreeCheck = check(117, QStringLiteral("R/S arbre"), 141);
  RecurseCheck = check(116, QStringLiteral("Recurs dir"), 157);
  FormatCheck = check(114, QStringLiteral("Formater rap."), 173);
  CompressCheck = check(105, QStringLiteral("Compression"), 189);
  ProtectCheck = check(106, QStringLiteral("Protèger"), 205);

  auto* shade = new QFrame(this);
  shade->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  shade->setLineWidth(1);
  place(shade, -1, QString(), 6, 135, 66, 90);
  shade->lower();  // behind the five check boxes it frames

  button(102, QStringLiteral("Backup"), 102, 199, 52, 24);
  button(103, QStringLiteral("Restore"), 159, 199, 52, 24);
  button(998, QStringLiteral("A propos"), 216, 199, 52, 24)->setDefault(true);
  button(107, QStringLiteral("Quit"), 273, 199, 51, 24);
  button(112, QStringLiteral("Etendre select."), 262, 186, 61, 10);
  button(109, QStringLiteral("Efface sélect."), 262, 175, 61, 10);
  button(110, QStringLiteral("Efface tout"), 197, 175, 64, 10);
  button(113, QStringLiteral("Etendre tout"), 197, 186, 64, 10);
  button(111, QStringLiteral("Rafraichit"), 124, 184, 64, 11);

  VolBrow = list(101, QStringLiteral("VolBrow"), 81, 21, 39, 160);
  VolBrow->setSelectionMode(QAbstractItemView::SingleSelection);
  FileBrow = list(104, QStringLiteral("FileBrow"), 123, 21, 66, 160);
  FileBrow->setSelectionMode(QAbstractItemView::SingleSelection);
  Selected = list(108, QStringLiteral("Selected"), 195, 21, 129, 151);
  Selected->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Selected->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  SizeBox = new QLineEdit(QStringLiteral("0"), this);
  SizeBox->setReadOnly(true);
  SizeBox->setAlignment(Qt::AlignCenter);
  SizeBox->setMaxLength(255);
  SizeBox->setFocusPolicy(Qt::ClickFocus);
  SizeBox->setTextMargins(0, 0, 0, 0);
  place(SizeBox, 123, QStringLiteral("SizeBox"), 279, 5, 49, 10);

  button(124, QStringLiteral("?"), 77, 199, 21, 24);
  button(125, QStringLiteral("C"), 266, 5, 11, 9);
}

void pavekTDLGClient::BuildMenu() {
  menu_ = new QMenu(QStringLiteral("&Gest. Fichier"), this);
  menu_->setObjectName(QStringLiteral("menu300"));
  for (const MenuEntry& entry : kMenu300) {
    QAction* action = menu_->addAction(QString::fromUtf8(entry.text));
    action->setObjectName(QStringLiteral("cmd%1").arg(entry.id));
    action->setData(entry.id);
  }
  connect(menu_, &QMenu::aboutToShow, this, &pavekTDLGClient::EnableMenu);
}

void pavekTDLGClient::WireCommands() {
  const auto onClick = [this](int id, void (pavekTDLGClient::*handler)()) {
    connect(Button(id), &QPushButton::clicked, this, handler);
  };
  // A chosen menu entry travels as a command event through the application, which may take
  // it (context help); the dialog runs the handler when the event reaches it.
  const auto onMenu = [this](int id, void (pavekTDLGClient::*handler)()) {
    menuHandlers_[id] = handler;
    connect(MenuCommand(id), &QAction::triggered, this, [this, id] {
      CommandEvent command(id);
      QCoreApplication::sendEvent(this, &command);
    });
  };
  onClick(107, &pavekTDLGClient::Quit);
  connect(FileBrow, &QListWidget::itemDoubleClicked, this, &pavekTDLGClient::FileDoubleClicked);
  connect(FileBrow, &ListBox::selectionChangedByUser, this, &pavekTDLGClient::FileClicked);
  connect(VolBrow, &ListBox::selectionChangedByUser, this, &pavekTDLGClient::DriveChanged);
  onClick(103, &pavekTDLGClient::Restore);
  onClick(102, &pavekTDLGClient::Backup);
  onClick(110, &pavekTDLGClient::ClearAll);
  onClick(109, &pavekTDLGClient::RemoveSelected);
  onClick(998, &pavekTDLGClient::About);
  onClick(113, &pavekTDLGClient::ExpandAll);
  onClick(112, &pavekTDLGClient::ExpandSelected);
  onClick(120, &pavekTDLGClient::SaveSelection);
  onClick(119, &pavekTDLGClient::LoadSelection);
  onMenu(302, &pavekTDLGClient::EraseFiles);
  onClick(111, &pavekTDLGClient::RefreshFiles);
  onClick(115, &pavekTDLGClient::EnterArchiveName);
  onMenu(305, &pavekTDLGClient::CopyFiles);
  onMenu(303, &pavekTDLGClient::NewDirectory);
  onMenu(306, &pavekTDLGClient::MoveFiles);
  onMenu(301, &pavekTDLGClient::RenameFiles);
  onMenu(304, &pavekTDLGClient::ShowAttributes);
  onClick(124, &pavekTDLGClient::Help);
  onClick(125, &pavekTDLGClient::ComputeTotal);
}

void pavekTDLGClient::SetupWindow() {
  // The transfer record: everything unchecked and empty; the template's "0" does not survive.
  const pavekTDLGClientXfer& xfer = pavekTDLGClientXferData;
  const auto fill = [](ListBox* box, const pavekTDLGClientXfer::ListData& data) {
    box->clear();
    for (const std::string& item : data.items) box->addItem(QString::fromStdString(item));
  };
  fill(FileBrow, xfer.FileBrow);
  fill(VolBrow, xfer.VolBrow);
  fill(Selected, xfer.Selected);
  ProtectCheck->setChecked(xfer.ProtectCheck != 0);
  CompressCheck->setChecked(xfer.CompressCheck != 0);
  DriveCombo->clear();
  for (const std::string& item : xfer.DriveCombo.items) {
    DriveCombo->addItem(QString::fromStdString(item));
  }
  FormatCheck->setChecked(xfer.FormatCheck != 0);
  TreeCheck->setChecked(xfer.TreeCheck != 0);
  RecurseCheck->setChecked(xfer.RecurseCheck != 0);
  SizeBox->setText(QString::fromStdString(xfer.SizeBox));

  const std::vector<std::string> drives = DriveTable::current().driveEntries();
  for (const std::string& entry : drives) DriveCombo->addItem(QString::fromStdString(entry));
  DriveCombo->setCurrentIndex(DriveCombo->findText(QStringLiteral("[-a-]")));
  for (const std::string& entry : drives) VolBrow->addItem(QString::fromStdString(entry));
  VolBrow->setCurrentRow(-1);
  Selected->setHorizontalExtent(640);
}

QAction* pavekTDLGClient::MenuCommand(int id) const {
  return menu_->findChild<QAction*>(QStringLiteral("cmd%1").arg(id));
}

QWidget* pavekTDLGClient::Control(int id) const {
  if (id < 0) return nullptr;
  return findChild<QWidget*>(controlName(id), Qt::FindDirectChildrenOnly);
}

QPushButton* pavekTDLGClient::Button(int id) const {
  return qobject_cast<QPushButton*>(Control(id));
}

void pavekTDLGClient::reject() {}

bool pavekTDLGClient::event(QEvent* event) {
  if (event->type() != CommandEvent::eventType()) return QDialog::event(event);
  const auto found = menuHandlers_.find(static_cast<CommandEvent*>(event)->command());
  if (found != menuHandlers_.end()) (this->*found->second)();
  return true;
}

void pavekTDLGClient::setHelpActions(std::function<void()> contents, std::function<void()> about) {
  helpContents_ = std::move(contents);
  about_ = std::move(about);
}

void pavekTDLGClient::Help() {
  if (helpContents_) helpContents_();
}

void pavekTDLGClient::About() {
  if (about_) about_();
}

void pavekTDLGClient::Quit() {
  if (ui_.messageBox("Voulez-vous vraiment quitter l'application ?", "Attention", Buttons::YesNo,
                     Icon::Stop) != Answer::Yes) {
    return;
  }
  // Ends the message loop at once; exit() closes no window, so the frame asks nothing more.
  QCoreApplication::exit(0);
}

void pavekTDLGClient::ClearAll() {
  if (SelectionMode == 0) LeaveRestoreMode();
  ClearSelection();
}

void pavekTDLGClient::EnableMenu() {
  const std::array<std::pair<int, bool>, 6> rules = {{
      {302, CeEraseFiles()},
      {306, CeMoveFiles()},
      {305, CeCopyFiles()},
      {301, CeRenameFiles()},
      {303, CeNewDirectory()},
      {304, CeShowAttributes()},
  }};
  for (const auto& [id, enabled] : rules) MenuCommand(id)->setEnabled(enabled);
}

// Handlers and enablers whose behaviour belongs to the browsing, selection, selection-file,
// backup, restore, file-command and help work; they stand wired and empty until then.
void pavekTDLGClient::FileDoubleClicked() {}
void pavekTDLGClient::FileClicked() {}
void pavekTDLGClient::DriveChanged() {}
void pavekTDLGClient::Restore() {}
void pavekTDLGClient::Backup() {}
void pavekTDLGClient::LeaveRestoreMode() {}
void pavekTDLGClient::ClearSelection() {}
void pavekTDLGClient::RemoveSelected() {}
void pavekTDLGClient::ExpandAll() {}
void pavekTDLGClient::ExpandSelected() {}
void pavekTDLGClient::SaveSelection() {}
void pavekTDLGClient::LoadSelection() {}
void pavekTDLGClient::RefreshFiles() {}
void pavekTDLGClient::EnterArchiveName() {}
void pavekTDLGClient::ComputeTotal() {}
void pavekTDLGClient::EraseFiles() {}
void pavekTDLGClient::MoveFiles() {}
void pavekTDLGClient::CopyFiles() {}
void pavekTDLGClient::RenameFiles() {}
void pavekTDLGClient::NewDirectory() {}
void pavekTDLGClient::ShowAttributes() {}
bool pavekTDLGClient::CeEraseFiles() const {
  return true;
}
bool pavekTDLGClient::CeMoveFiles() const {
  return true;
}
bool pavekTDLGClient::CeCopyFiles() const {
  return true;
}
bool pavekTDLGClient::CeRenameFiles() const {
  return true;
}
bool pavekTDLGClient::CeNewDirectory() const {
  return true;
}
bool pavekTDLGClient::CeShowAttributes() const {
  return true;
}

}  // namespace pavek
