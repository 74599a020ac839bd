#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QAction;
class QBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The window's widget factories; every pane is built from these.

// Plain-text label, word wrap on unless asked otherwise.
QLabel* makeLabel(const QString& text, bool wrap = true);

// A plain widget with a vertical layout, handed back through layout.
QWidget* makeColumn(QVBoxLayout*& layout, bool zeroMargins = false);

// A button added to layout; the window connects its handler.
QPushButton* addButton(QBoxLayout* layout, const QString& text);

// button stands for action: its tooltip, enabled and visible state follow the action, and a
// click triggers it. The text stays the button's own.
void followAction(QAbstractButton* button, QAction* action);
// A button added to layout with action's text, standing for it.
QPushButton* addActionButton(QBoxLayout* layout, QAction* action);

// A row of buttons with these texts added to layout, in order.
QList<QPushButton*> addButtonRow(QBoxLayout* layout, const QStringList& texts);
