#include "app/WidgetFactory.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

QLabel* makeLabel(const QString& text, bool wrap)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QWidget* makeColumn(QVBoxLayout*& layout, bool zeroMargins)
{
    auto* pane = new QWidget;
    layout = new QVBoxLayout(pane);
    if (zeroMargins)
        layout->setContentsMargins(0, 0, 0, 0);
    return pane;
}

QPushButton* addButton(QBoxLayout* layout, const QString& text)
{
    auto* button = new QPushButton(text);
    layout->addWidget(button);
    return button;
}

QList<QPushButton*> addButtonRow(QBoxLayout* layout, const QStringList& texts)
{
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    QList<QPushButton*> buttons;
    for (const QString& text : texts)
        buttons.append(addButton(row, text));
    return buttons;
}
