#pragma once

#include "renderware/Progress.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProgressDialog>

// Long work of the window on a window-modal QProgressDialog: it names the step and counts
// what is done, and shows itself only once the work, all its steps together, has lasted
// ShowAfterMs. The work stays on the main thread; each report lets the event loop run now and
// then, so the window paints and Cancel can be pressed. Cancel is offered only while the step
// can stop; until the dialog is up, or while Cancel is not offered, clicks and keys wait.
class ProgressDialog : public QObject, public Progress {
public:
    static constexpr int ShowAfterMs = 500;

    ProgressDialog(QWidget* parent, const QString& title);

    void begin(const QString& step, std::int64_t total, ProgressUnit unit, bool cancellable) override;
    void advance(std::int64_t count) override;
    bool cancelRequested() override;

    const QProgressDialog& widget() const { return dialog; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Brings the dialog up to date and runs the event loop, at most every RefreshMs unless forced.
    void refresh(bool force);

    QProgressDialog dialog;
    QElapsedTimer started;
    QElapsedTimer lastRefresh;
    QString step;
    std::int64_t total = 0;
    std::int64_t done = 0;
    ProgressUnit unit = ProgressUnit::Items;
    bool cancellable = false;
    bool shownOnce = false;
};
