#include "app/ProgressDialog.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <limits>

namespace {

// About as often as the window repaints; more would only slow the work down.
constexpr int RefreshMs = 30;
// The bar's range: counts of bytes outgrow an int.
constexpr int BarSteps = 1000;

const QString CancelText = QStringLiteral("Cancel");

} // namespace

ProgressDialog::ProgressDialog(QWidget* parent, const QString& title)
    : dialog(parent)
{
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    // Showing is this class's: Qt's own timing starts over with every step. The first value
    // restarts Qt's timer with that duration.
    dialog.setRange(0, BarSteps);
    dialog.setMinimumDuration(std::numeric_limits<int>::max());
    dialog.setValue(0);
    dialog.installEventFilter(this);
    started.start();
    lastRefresh.start();
}

void ProgressDialog::begin(const QString& name, std::int64_t count, ProgressUnit countUnit, bool mayCancel)
{
    step = name;
    total = count;
    done = 0;
    unit = countUnit;
    cancellable = mayCancel;
    dialog.setCancelButtonText(mayCancel ? CancelText : QString());
    dialog.setRange(0, total > 0 ? BarSteps : 0);
    refresh(true);
}

void ProgressDialog::advance(std::int64_t count)
{
    done += count;
    refresh(false);
}

bool ProgressDialog::cancelRequested()
{
    refresh(false);
    return cancellable && dialog.wasCanceled();
}

bool ProgressDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &dialog)
        return false;
    // Escape and closing the dialog mean Cancel, and nothing at all while the work cannot stop.
    const bool escape = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    if (!escape && event->type() != QEvent::Close)
        return false;
    event->ignore();
    if (cancellable)
        dialog.cancel();
    return true;
}

void ProgressDialog::refresh(bool force)
{
    if (!force && lastRefresh.elapsed() < RefreshMs)
        return;
    lastRefresh.restart();
    QString label = step;
    if (total > 0)
        label += QLatin1Char('\n') + progressCount(done, unit) + QStringLiteral(" of ") + progressCount(total, unit);
    dialog.setLabelText(label);
    if (total > 0)
        dialog.setValue(int(std::min<std::int64_t>(done, total) * BarSteps / total));
    if (!shownOnce && started.elapsed() >= ShowAfterMs && !dialog.wasCanceled()) {
        shownOnce = true;
        dialog.show();
    }
    // Until the dialog blocks the window, a click there would start other work in the middle
    // of this one; and without Cancel there is nothing to press.
    QCoreApplication::processEvents(shownOnce && cancellable ? QEventLoop::AllEvents
                                                             : QEventLoop::ExcludeUserInputEvents);
}
