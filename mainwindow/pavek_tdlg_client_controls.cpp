// The main dialog's controls: made in the template's order, in the tab order, and sharing
// the room a larger window gives.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <algorithm>

#include "mainwindow/control_placer.h"
#include "mainwindow/elided_label.h"
#include "mainwindow/list_box.h"
#include "mainwindow/logo_label.h"
#include "mainwindow/pavek_tdlg_client.h"
#include "mainwindow/selection_list_box.h"
#include "mainwindow/selection_list_model.h"

namespace pavek {

void pavekTDLGClient::BuildControls() {
  // Template order, which is also the tab order.
  const ControlPlacer placer(this, units_);
  BuildLeftColumn(placer);
  BuildButtons(placer);
  BuildLists(placer);
  ArrangeGrowth();
  SetTabOrder();
}

void pavekTDLGClient::BuildLeftColumn(const ControlPlacer& placer) {
  placer.label(tr("Taille Sélection"), 197, 6, 63, 8);
  placer.label(tr("Répertoires sources"), 87, 6, 96, 8);
  auto* logo = new LogoLabel(QPixmap(QStringLiteral(":/pavek/bitmap/logo.png")), this);
  placer.place(logo, ControlId::Logo, QStringLiteral("Logo"), 7, 4, 72, 26);
  placer.button(ControlId::LoadSelection, tr("C&harge select."), 6, 46, 66, 14);
  placer.button(ControlId::SaveSelection, tr("&Sauve select."), 6, 62, 66, 14);
  placer.label(tr("Lecteur selec"), 6, 87, 66, 8);

  driveCombo_ = new QComboBox(this);
  driveCombo_->setEditable(false);
  driveCombo_->setFocusPolicy(Qt::ClickFocus);
  placer.place(driveCombo_, ControlId::DriveCombo, QStringLiteral("DriveCombo"), 6, 96, 66, 51);
  // The template's height includes the dropped-down list; the closed box keeps its own.
  const int closedHeight = driveCombo_->sizeHint().height();
  const int listHeight = units_.y(51) - closedHeight;
  driveCombo_->setMaxVisibleItems(std::max(3, listHeight / std::max(1, fontMetrics().height())));
  driveCombo_->resize(driveCombo_->width(), closedHeight);

  placer.button(ControlId::ArchiveName, tr("&Nom archive"), 6, 111, 66, 14);
  treeCheck_ = placer.check(ControlId::TreeCheck, tr("R/S arbr&e"), 141);
  recurseCheck_ = placer.check(ControlId::RecurseCheck, tr("Rec&urs dir"), 157);
  formatCheck_ = placer.check(ControlId::FormatCheck, tr("&Formater rap."), 173);
  compressCheck_ = placer.check(ControlId::CompressCheck, tr("Co&mpression"), 189);
  protectCheck_ = placer.check(ControlId::ProtectCheck, tr("&Protèger"), 205);

  auto* shade = new QFrame(this);
  shade->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  shade->setLineWidth(1);
  placer.place(shade, ControlId::Static, QString(), 6, 135, 66, 90);
  shade->lower();  // behind the five check boxes it frames
}

void pavekTDLGClient::BuildButtons(const ControlPlacer& placer) {
  placer.button(ControlId::Backup, tr("Bac&kup"), 102, 199, 52, 24);
  placer.button(ControlId::Restore, tr("&Restore"), 159, 199, 52, 24);
  placer.button(ControlId::About, tr("&A propos"), 216, 199, 52, 24)->setDefault(true);
  placer.button(ControlId::Quit, tr("&Quit"), 273, 199, 51, 24);
  placer.button(ControlId::ExpandSelected, tr("E&tendre select."), 262, 186, 61, 10);
  placer.button(ControlId::RemoveSelected, tr("Efface sé&lect."), 262, 175, 61, 10);
  placer.button(ControlId::ClearAll, tr("Efface t&out"), 197, 175, 64, 10);
  placer.button(ControlId::ExpandAll, tr("Eten&dre tout"), 197, 186, 64, 10);
  placer.button(ControlId::RefreshFiles, tr("Rafra&ichit"), 124, 184, 64, 11);
}

void pavekTDLGClient::BuildLists(const ControlPlacer& placer) {
  volBrow_ = placer.list(ControlId::VolBrow, QStringLiteral("VolBrow"), 81, 21, 39, 160);
  fileBrow_ = placer.list(ControlId::FileBrow, QStringLiteral("FileBrow"), 123, 21, 66, 160);
  selected_ = new SelectionListBox(this);
  selected_->setModel(selectionModel_.get());
  placer.place(selected_, ControlId::Selected, QStringLiteral("Selected"), 195, 21, 129, 151);

  sizeBox_ = new QLineEdit(QStringLiteral("0"), this);
  sizeBox_->setReadOnly(true);
  sizeBox_->setAlignment(Qt::AlignCenter);
  sizeBox_->setMaxLength(255);
  sizeBox_->setFocusPolicy(Qt::ClickFocus);
  sizeBox_->setTextMargins(0, 0, 0, 0);
  placer.place(sizeBox_, ControlId::SizeBox, QStringLiteral("SizeBox"), 279, 5, 49, 10);

  placer.button(ControlId::Help, QStringLiteral("&?"), 77, 199, 21, 24);
  placer.button(ControlId::ComputeTotal, QStringLiteral("&C"), 266, 5, 11, 9);

  // The folder being browsed, on a line across the top of FileBrow.
  browsedFolder_ = new ElidedLabel(Qt::ElideMiddle, fileBrow_);
  browsedFolder_->setObjectName(QStringLiteral("browsedFolder"));
  browsedFolder_->setAccessibleName(tr("Répertoire parcouru"));
  browsedFolder_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  browsedFolder_->setAutoFillBackground(true);
  browsedFolder_->setBackgroundRole(QPalette::Button);
  browsedFolder_->setIndent(2);
  fileBrow_->setHeader(browsedFolder_, fontMetrics().height() + 2);
}

void pavekTDLGClient::SetTabOrder() {
  // Reading order: the left column down, the browser, the selection list with its buttons,
  // then the bottom row from left to right.
  const ControlId order[] = {
      ControlId::LoadSelection, ControlId::SaveSelection,  ControlId::ArchiveName,
      ControlId::TreeCheck,     ControlId::RecurseCheck,   ControlId::FormatCheck,
      ControlId::CompressCheck, ControlId::ProtectCheck,   ControlId::VolBrow,
      ControlId::FileBrow,      ControlId::RefreshFiles,   ControlId::ComputeTotal,
      ControlId::Selected,      ControlId::ClearAll,       ControlId::RemoveSelected,
      ControlId::ExpandAll,     ControlId::ExpandSelected, ControlId::Help,
      ControlId::Backup,        ControlId::Restore,        ControlId::About,
      ControlId::Quit,
  };
  QWidget* previous = nullptr;
  for (const ControlId id : order) {
    QWidget* next = Control(id);
    if (previous != nullptr) setTabOrder(previous, next);
    previous = next;
  }
}

void pavekTDLGClient::ArrangeGrowth() {
  using Share = GrowingLayout::Share;
  for (QWidget* widget : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (widget != menu_) layout_.add(widget, widget->geometry());
  }
  // Across: the left column and the drive list keep their width; the file list takes a third
  // of the room and the selection list two thirds; the size total stays at the right edge.
  // Down: the lists take it all; the rows under them and the option group move down.
  constexpr double kFiles = 1.0 / 3.0;
  const auto share = [this](ControlId id, Share s) { layout_.setShare(Control(id), s); };
  share(ControlId::VolBrow, {0, 0, 0, 1});
  share(ControlId::FileBrow, {0, kFiles, 0, 1});
  share(ControlId::Selected, {kFiles, 1 - kFiles, 0, 1});
  share(ControlId::RefreshFiles, {0, kFiles, 1, 0});
  share(ControlId::ClearAll, {kFiles, kFiles, 1, 0});
  share(ControlId::ExpandAll, {kFiles, kFiles, 1, 0});
  share(ControlId::RemoveSelected, {2 * kFiles, kFiles, 1, 0});
  share(ControlId::ExpandSelected, {2 * kFiles, kFiles, 1, 0});
  for (ControlId id : {ControlId::Backup, ControlId::Restore, ControlId::About, ControlId::Quit}) {
    share(id, {1, 0, 1, 0});
  }
  share(ControlId::Help, {0, 0, 1, 0});
  for (ControlId id : {ControlId::ComputeTotal, ControlId::SizeBox}) share(id, {1, 0, 0, 0});
  for (QCheckBox* box : {treeCheck_, recurseCheck_, formatCheck_, compressCheck_, protectCheck_}) {
    layout_.setShare(box, {0, 0, 1, 0});
  }
  for (QWidget* widget : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (widget->objectName() != ControlPlacer::objectName(ControlId::Static)) continue;
    const QString name = widget->accessibleName();
    if (name == tr("Taille Sélection")) {
      layout_.setShare(widget, {1, 0, 0, 0});
    } else if (name == tr("Répertoires sources")) {
      layout_.setShare(widget, {0, kFiles, 0, 0});
    } else if (name.isEmpty()) {  // the shade round the options
      layout_.setShare(widget, {0, 0, 1, 0});
    }
  }
}

}  // namespace pavek
