#include "app/MainWindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>

void MainWindow::connectKeys()
{
    // Delete and F2 act on the list that has focus, so typing in a filter is never an edit.
    const auto onKey = [this](QWidget* list, const QKeySequence& key, std::function<void()> handler) {
        auto* shortcut = new QShortcut(key, list);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, handler] { guarded(handler); });
    };
    onKey(entries.archiveList, QKeySequence::Delete, [this] { removeEntry(); });
    onKey(blocks.blockList, QKeySequence::Delete, [this] { removeBlock(); });
    onKey(blocks.blockList, Qt::Key_F2, [this] { renameSelectedBlock(); });
    entries.removeButton->setToolTip(QStringLiteral("Remove the selected entry (Delete)"));
    blocks.removeButton->setToolTip(QStringLiteral("Remove the selected entry (Delete)"));
    blocks.renameButton->setToolTip(QStringLiteral("Rename the selected entry (F2)"));

    // Owned by the player bar, which only the radio and clip pages show, so Space means
    // nothing elsewhere; a filter line takes its own Space. (A button shortcut would not do:
    // the Play/Pause text change resets it.)
    auto* play = new QShortcut(Qt::Key_Space, player.playerBar);
    connect(play, &QShortcut::activated, this, [this] { guarded([this] { togglePlayback(); }); });
    player.playButton->setToolTip(QStringLiteral("Play or pause (Space)"));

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
