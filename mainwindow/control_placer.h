#pragma once

#include <QString>

#include "mainwindow/control_id.h"
#include "mainwindow/dialog_units.h"

class QCheckBox;
class QPushButton;
class QWidget;

namespace pavek {

class ListBox;

// Puts the controls of a dialog template on their parent: each one gets its control's object
// name, its text without the mnemonic's marker as its accessible name, and its rectangle in
// dialog units.
class ControlPlacer {
 public:
  ControlPlacer(QWidget* parent, const DialogUnits& units) : parent_(parent), units_(units) {}

  // The object name of the control id ("ctl" and its number).
  static QString objectName(ControlId id);

  QWidget* place(QWidget* widget, ControlId id, const QString& text, int x, int y, int w,
                 int h) const;
  // A static text, centred at the top of its rectangle.
  void label(const QString& text, int x, int y, int w, int h) const;
  QPushButton* button(ControlId id, const QString& text, int x, int y, int w, int h) const;
  // A check box of the option column.
  QCheckBox* check(ControlId id, const QString& text, int y) const;
  // A list box of one selected line.
  ListBox* list(ControlId id, const QString& name, int x, int y, int w, int h) const;

 private:
  QWidget* parent_;
  const DialogUnits& units_;
};

}  // namespace pavek
