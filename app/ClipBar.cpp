/*
 * Builds the clip page's row of controls from left to right, with a stretch that pushes speed,
 * loop and root motion to the far end. The step buttons follow the actions passed in, so those
 * must exist before the call; the clip page connects the other controls afterwards.
 */
#include "app/ClipBar.h"

#include "app/ClipFrames.h"
#include "app/WidgetFactory.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

ClipBar buildClipBar(const ClipActions& actions)
{
    ClipBar bar;
    bar.clipBar = new QWidget;
    bar.clipBar->hide();
    auto* layout = new QHBoxLayout(bar.clipBar);
    layout->setContentsMargins(0, 0, 0, 0);
    bar.stepBackButton = addButton(layout, QStringLiteral("‹"));
    followAction(bar.stepBackButton, actions.stepBack);
    bar.stepForwardButton = addButton(layout, QStringLiteral("›"));
    followAction(bar.stepForwardButton, actions.stepForward);
    bar.frameLabel = makeLabel(frameCounterText(0.0, 0.0), false);
    // Wide enough for long clips, so the controls beside it stay put as it counts.
    bar.frameLabel->setMinimumWidth(bar.frameLabel->fontMetrics().horizontalAdvance(frameCounterText(999.0, 999.0)) + 8);
    layout->addWidget(bar.frameLabel);
    layout->addStretch();
    bar.speedCombo = new QComboBox;
    for (const double speed : PlaybackSpeeds)
        bar.speedCombo->addItem(QString::number(speed) + QStringLiteral("×"), speed);
    // findData looks the speed up by value, so 1.0 has to stay in PlaybackSpeeds; a missing value
    // would give -1 and leave nothing chosen.
    bar.speedCombo->setCurrentIndex(bar.speedCombo->findData(1.0));
    bar.speedCombo->setToolTip(QStringLiteral("Playback speed"));
    layout->addWidget(bar.speedCombo);
    bar.loopCheck = new QCheckBox(QStringLiteral("Loop"));
    // Set before the clip page connects, so no handler hears it and the page's own loop state has
    // to start out matching.
    bar.loopCheck->setChecked(true);
    bar.loopCheck->setToolTip(QStringLiteral("Play the clip over and over; off, playback stops at its end"));
    layout->addWidget(bar.loopCheck);
    bar.rootMotionCheck = new QCheckBox(QStringLiteral("Root motion"));
    bar.rootMotionCheck->setChecked(true);
    layout->addWidget(bar.rootMotionCheck);
    return bar;
}
