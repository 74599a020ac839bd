#pragma once

#include "cli/Arguments.h"

#include <QList>
#include <QString>

#include <functional>

// One subcommand: "kelvane <group> <name> ..." (or "kelvane <group> ..." when name is empty). run throws UsageError for a wrong call and
// any other std::exception, carrying the message prefixed with its file, when the work fails.
struct Command {
    QString group;
    QString name;
    QString synopsis;  // arguments after "kelvane group name"
    QString summary;   // one line for the command lists
    QString details;   // options, output and --json keys
    QList<OptionSpec> options;
    int minArguments = 0;
    int maxArguments = -1; // -1: any number
    std::function<void(const Arguments&)> run;
};

QList<Command> imgCommands();
QList<Command> txdCommands();
QList<Command> ifpCommands();
QList<Command> dffCommands();
