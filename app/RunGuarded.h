#pragma once

#include <functional>

class Dialogs;
class QWidget;

// Runs one user action; a std::exception becomes one warning box titled "KLVN" with its
// message, and the call returns normally either way.
void runGuarded(Dialogs& dialogs, QWidget* parent, const std::function<void()>& action);
