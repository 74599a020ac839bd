/*
 * Repeats a text prompt until the caller's validate returns without throwing; only
 * std::runtime_error leads to another try, and other exceptions reach the caller.
 */
#include "app/NamePrompt.h"

#include "app/Dialogs.h"
#include "renderware/Require.h"

#include <stdexcept>

std::optional<QString> askValidName(Dialogs& dialogs, QWidget* parent, const QString& title, const QString& label,
                                    const QString& initial, const std::function<void(const QString&)>& validate)
{
    QString shownLabel = label;
    QString typed = initial;
    for (;;) {
        const std::optional<QString> name = dialogs.text(parent, title, shownLabel, typed);
        if (!name)
            return std::nullopt;
        try {
            validate(*name);
            return name;
        } catch (const std::runtime_error& error) {
            // Built from label, not shownLabel, so messages from earlier refusals don't pile up.
            shownLabel = errorMessage(error) + QStringLiteral("\n\n") + label;
            typed = *name;
        }
    }
}
