#include "app/MainWindow.h"

#include "app/WidgetFactory.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>

void MainWindow::connectKeys()
{
    // An action with its key and tooltip, held by owner and reached in context; button stands
    // for it.
    const auto keyAction = [this](QWidget* owner, Qt::ShortcutContext context, QAbstractButton* button,
                                  const QKeySequence& key, const QString& tip, std::function<void()> handler) {
        auto* action = new QAction(button->text(), owner);
        action->setShortcut(key);
        action->setShortcutContext(context);
        action->setToolTip(tip);
        owner->addAction(action);
        connect(action, &QAction::triggered, this, [this, handler] { guarded(handler); });
        followAction(button, action);
    };
    // Delete and F2 act on the list that has focus, so typing in a filter is never an edit.
    keyAction(entries.archiveList, Qt::WidgetShortcut, entries.removeButton, QKeySequence::Delete,
              QStringLiteral("Remove the selected entry (Delete)"), [this] { removeEntry(); });
    keyAction(blocks.blockList, Qt::WidgetShortcut, blocks.removeButton, QKeySequence::Delete,
              QStringLiteral("Remove the selected entry (Delete)"), [this] { removeBlock(); });
    keyAction(blocks.blockList, Qt::WidgetShortcut, blocks.renameButton, Qt::Key_F2, QStringLiteral("Rename the selected entry (F2)"),
              [this] { renameSelectedBlock(); });

    // Owned by the player bar, which only the radio and clip pages show, so Space means
    // nothing elsewhere; a filter line takes its own Space. (A button shortcut would not do:
    // the Play/Pause text change resets it.)
    keyAction(player.playerBar, Qt::WindowShortcut, player.playButton, Qt::Key_Space, QStringLiteral("Play or pause (Space)"),
              [this] { togglePlayback(); });

    // Ctrl+F: the filter of the pane that has focus, else the first one shown.
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        QWidget* focused = focusWidget();
        const bool inBlocks = focused && blocks.blockPane->isAncestorOf(focused);
        QLineEdit* filter = (inBlocks || entries.archivePane->isHidden()) ? blocks.blockFilter : entries.archiveFilter;
        if (filter->isVisible()) {
            filter->setFocus(Qt::ShortcutFocusReason);
            filter->selectAll();
        }
    });
    for (QLineEdit* filter : {entries.archiveFilter, blocks.blockFilter})
        filter->setToolTip(QStringLiteral("Filter the list (Ctrl+F)"));
    header.openButton->setToolTip(QStringLiteral("Open an archive or asset file (Ctrl+O)"));

    // Ctrl+Z and Ctrl+Shift+Z belong to the Tools menu's actions, which only reach the keys
    // while the menu is closed when the window holds them too. A filter line takes its own.
    addActions({header.undoAction, header.redoAction});
}
