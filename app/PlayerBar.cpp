/*
 * Builds the row of play button, slider and time text, and writes playback state into it. The
 * functions keep no state of their own: buildPlayerBar returns plain pointers, and the others act
 * on the struct they are given.
 */
#include "app/PlayerBar.h"

#include "app/Playback.h"
#include "app/WidgetFactory.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

PlayerBar buildPlayerBar(QWidget* pageRow)
{
    PlayerBar bar;
    bar.playerBar = new QWidget;
    auto* column = new QVBoxLayout(bar.playerBar);
    column->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QHBoxLayout;
    column->addLayout(layout);
    column->addWidget(pageRow);
    bar.playerBar->hide();
    bar.playButton = addButton(layout, QStringLiteral("Play"));
    bar.timeSlider = new QSlider(Qt::Horizontal);
    layout->addWidget(bar.timeSlider, 1);
    bar.timeLabel = makeLabel(QString(), false);
    bar.timeLabel->setMinimumWidth(135);
    bar.timeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(bar.timeLabel);
    return bar;
}

void showProgress(const PlayerBar& bar, const PlaybackProgress& progress)
{
    // The range goes first, since a slider clamps its value to the maximum it has at that moment.
    bar.timeSlider->setMaximum(int(progress.durationMs));
    if (!bar.timeSlider->isSliderDown())
        bar.timeSlider->setValue(int(progress.positionMs));
    bar.timeLabel->setText(playbackTimeText(progress.positionMs, progress.durationMs));
}

void showPlaying(const PlayerBar& bar, bool playing)
{
    bar.playButton->setText(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
}

void fixPlayButtonWidth(const PlayerBar& bar)
{
    // One width for both texts, so the slider beside it never moves on a toggle.
    QPushButton* button = bar.playButton;
    // The style must be applied before sizeHint is read, or the width would be measured with
    // unstyled font and padding.
    button->ensurePolished();
    const QString shown = button->text();
    int width = 0;
    for (const QString& text : {QStringLiteral("Play"), QStringLiteral("Pause")}) {
        button->setText(text);
        width = std::max(width, button->sizeHint().width());
    }
    // Measuring overwrote the text, so the one found at the start is put back.
    button->setText(shown);
    button->setFixedWidth(width);
}
