#pragma once

#include "app/MainWindow.h"
#include "support/gui/ScriptedDialogs.h"

#include <functional>

// The real window, shown and active, answering its dialogs from a script.
struct TestWindow {
    TestWindow();

    MainWindow window;
    ScriptedDialogs* dialogs = nullptr; // owned by window
};

// Runs the event loop until condition holds or timeoutMs passes; returns the condition.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
