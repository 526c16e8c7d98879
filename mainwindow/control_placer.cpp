/*
 * Creates labels, buttons, check boxes and lists as children of one parent and passes each through
 * place, which names it and converts its template rectangle to pixels. The DialogUnits object is
 * held by reference and must outlive the placer.
 */
#include "mainwindow/control_placer.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "mainwindow/list_box.h"

namespace pavek {

QString ControlPlacer::objectName(ControlId id) {
  // Selected (108) gives "ctl108"; labels made here share "ctl-1", so that name does not identify
  // one of them.
  return QStringLiteral("ctl%1").arg(toInt(id));
}

QWidget* ControlPlacer::place(QWidget* widget, ControlId id, const QString& text, int x, int y,
                              int w, int h) const {
  widget->setObjectName(objectName(id));
  // The name without the mnemonic's marker.
  widget->setAccessibleName(QString(text).remove(u'&'));
  widget->setGeometry(units_.rect(x, y, w, h));
  return widget;
}

void ControlPlacer::label(const QString& text, int x, int y, int w, int h) const {
  auto* widget = new QLabel(text, parent_);
  widget->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  widget->setTextFormat(Qt::PlainText);
  place(widget, ControlId::Static, text, x, y, w, h);
}

QPushButton* ControlPlacer::button(ControlId id, const QString& text, int x, int y, int w,
                                   int h) const {
  auto* widget = new QPushButton(text, parent_);
  widget->setFocusPolicy(Qt::StrongFocus);
  place(widget, id, text, x, y, w, h);
  return widget;
}

QCheckBox* ControlPlacer::check(ControlId id, const QString& text, int y) const {
  auto* widget = new QCheckBox(text, parent_);
  widget->setFocusPolicy(Qt::StrongFocus);
  // The check boxes share their left edge and size, 12 and 57 by 14 units; only y varies.
  place(widget, id, text, 12, y, 57, 14);
  return widget;
}

ListBox* ControlPlacer::list(ControlId id, const QString& name, int x, int y, int w, int h) const {
  auto* widget = new ListBox(parent_);
  widget->setSelectionMode(QAbstractItemView::SingleSelection);
  // A list shows no caption, so name serves only as its accessible name.
  place(widget, id, name, x, y, w, h);
  return widget;
}

}  // namespace pavek
