#pragma once

#include <QString>

#include <functional>
#include <optional>

class Dialogs;
class QWidget;

// Asks for a name until validate accepts it or the user cancels (nullopt). A refused name is
// asked again with the typed text kept and validate's message above the label.
std::optional<QString> askValidName(Dialogs& dialogs, QWidget* parent, const QString& title, const QString& label,
                                    const QString& initial, const std::function<void(const QString&)>& validate);
