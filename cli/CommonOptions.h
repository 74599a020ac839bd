#pragma once

#include "cli/Arguments.h"

#include <QStringList>

// Options spelled and meant the same in every command group.
inline const OptionSpec JsonOption{QStringLiteral("--json")};
inline const OptionSpec OutputOption{QStringLiteral("-o"), true, QStringLiteral("--output")};
inline const OptionSpec ForceOption{QStringLiteral("--force")};

// The values --game and --to take.
inline const QStringList GameChoices = {QStringLiteral("vc"), QStringLiteral("sa")};
