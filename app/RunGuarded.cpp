/*
 * Runs a callback and turns a std::exception into a warning; any other exception type still
 * reaches the caller.
 */
#include "app/RunGuarded.h"

#include "app/Dialogs.h"
#include "renderware/Require.h"

#include <exception>

void runGuarded(Dialogs& dialogs, QWidget* parent, const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        dialogs.warning(parent, QStringLiteral("KLVN"), errorMessage(error));
    }
}
