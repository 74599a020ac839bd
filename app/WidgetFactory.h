#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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

// A row of buttons with these texts added to layout, in order.
QList<QPushButton*> addButtonRow(QBoxLayout* layout, const QStringList& texts);
