/*
 * Creates the small widgets that panes are built from and ties buttons to actions. Widgets start
 * without a parent and get one through the layout they are put in.
 */
#include "app/WidgetFactory.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

QLabel* makeLabel(const QString& text, bool wrap)
{
    auto* label = new QLabel(text);
    // Names from files may hold characters that look like markup; plain text shows them as they
    // are.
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

// Put the button into its pane first: setVisible(true) on a button without a parent opens it as a
// window.
void followAction(QAbstractButton* button, QAction* action)
{
    const auto follow = [button, action] {
        button->setToolTip(action->toolTip());
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    };
    // The changed signal tells of later changes only, so the present state is copied once by hand.
    // The text is not followed.
    follow();
    QObject::connect(action, &QAction::changed, button, follow);
    QObject::connect(button, &QAbstractButton::clicked, action, [action] { action->trigger(); });
}

QPushButton* addActionButton(QBoxLayout* layout, QAction* action)
{
    QPushButton* button = addButton(layout, action->text());
    followAction(button, action);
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
