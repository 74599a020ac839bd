#include "support/gui/TestWindow.h"

#include <QDeadlineTimer>
#include <QTest>
#include <gtest/gtest.h>

TestWindow::TestWindow()
{
    auto scripted = std::make_unique<ScriptedDialogs>();
    dialogs = scripted.get();
    window.setDialogs(std::move(scripted));
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        ADD_FAILURE() << "the window never became active";
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}
