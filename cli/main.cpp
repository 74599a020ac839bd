// kelvane: batch work on Vice City and San Andreas archives, dictionaries and animations,
// with the window's readers, writers, checks and messages. Runs without a display.

#include "cli/Command.h"
#include "cli/Console.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// Turns the command line into a call of one command and an exit status. main drops the program
// name and hands the rest to run, which picks the commands of the first word's group, then one of
// them by the second word, and parses what is left against that command's options. Help is printed
// and ends with 0, a wrong call goes through misused and ends with 2, and another std::exception
// from the command ends with 1.
constexpr int Failed = 1;
constexpr int Misused = 2;

QList<Command> allCommands()
{
    return imgCommands() + txdCommands() + ifpCommands() + dffCommands();
}

QString title(const Command& command)
{
    return command.name.isEmpty() ? command.group : command.group + QLatin1Char(' ') + command.name;
}

QString overview(const QList<Command>& commands)
{
    QString text = QStringLiteral(
        "Usage: kelvane COMMAND [ARGUMENTS]   (kelvane COMMAND --help for one command)\n\n"
        "Batch work on GTA Vice City and San Andreas PC assets: IMG archives, TXD texture\n"
        "dictionaries, IFP animation packages and DFF models.\n\nCommands:\n");
    // The negative width pads the title on the right to 14 columns, so "txd export" (10
    // characters) gets four spaces and the summaries line up; a longer title is not cut.
    for (const Command& command : commands)
        text += QStringLiteral("  %1 %2\n").arg(title(command), -14).arg(command.summary);
    text += QStringLiteral(
        "\nWherever a file is read, ARCHIVE.img:ENTRY names one entry of an archive\n"
        "(for example: kelvane txd export demo.img:textures.txd -o out/).\n\n"
        "Exit status: 0 done, 1 the operation failed (the message, prefixed with its file, on\n"
        "stderr), 2 the command was called wrongly. Long runs show progress on stderr when it is\n"
        "a terminal.");
    return text;
}

QString usage(const Command& command)
{
    return QStringLiteral("Usage: kelvane %1 %2").arg(title(command), command.synopsis);
}

QString help(const Command& command)
{
    return usage(command) + QStringLiteral("\n\n") + command.summary + QStringLiteral(".\n\n") + command.details;
}

bool wantsHelp(const QStringList& arguments)
{
    // Everything after "--" is left to the command, so "-- --help" passes "--help" on as a plain
    // argument.
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--"))
            return false;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return true;
    }
    return false;
}

int misused(const QString& what, const QString& message)
{
    // The first part is empty or starts with its own space, giving "kelvane: ..." or "kelvane txd
    // export: ...". Both parts are filled in by one call, so a "%2" in quoted user input stays as
    // typed.
    printErrorLine(QStringLiteral("kelvane%1: %2").arg(what, message));
    return Misused;
}

int run(const QStringList& arguments)
{
    const QList<Command> commands = allCommands();
    if (arguments.isEmpty())
        return misused({}, QStringLiteral("no command given\n") + overview(commands));
    const QString& group = arguments[0];
    if (group == QLatin1String("--help") || group == QLatin1String("-h") || group == QLatin1String("help")) {
        printLine(overview(commands));
        return 0;
    }
    QList<Command> inGroup;
    for (const Command& command : commands)
        if (command.group == group)
            inGroup.append(command);
    if (inGroup.isEmpty())
        return misused({}, QStringLiteral("unknown command '%1' (see kelvane --help)").arg(group));

    // A group of one nameless command is that command: "kelvane transfer ...".
    const bool nameless = inGroup.size() == 1 && inGroup.first().name.isEmpty();
    // value(1) is empty when only the group was typed; if no command matches that, the answer
    // below is "which one?" with the group's list.
    const QString name = nameless ? QString() : arguments.value(1);
    const auto found = std::find_if(inGroup.begin(), inGroup.end(), [&](const Command& c) { return c.name == name; });
    if (found == inGroup.end()) {
        QString text;
        // Skips the seven characters of "Usage: ", so this must change along with the text in
        // usage.
        for (const Command& command : inGroup)
            text += QStringLiteral("\n  ") + usage(command).mid(7);
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            printLine(QStringLiteral("Commands of kelvane %1:").arg(group) + text);
            return 0;
        }
        return misused(QLatin1Char(' ') + group,
                       (name.isEmpty() ? QStringLiteral("which one?") : QStringLiteral("unknown command '%1'").arg(name))
                           + text);
    }

    const Command& command = *found;
    // A nameless command has only its group word to drop; "txd export a.txd" drops two and leaves
    // "a.txd".
    const QStringList rest = arguments.mid(nameless ? 1 : 2);
    const QString what = QLatin1Char(' ') + title(command);
    // Comes before parsing, so help is given even when required arguments are missing.
    if (wantsHelp(rest)) {
        printLine(help(command));
        return 0;
    }
    try {
        const Arguments parsed = parseArguments(rest, command.options);
        const int count = int(parsed.positional.size());
        // A negative maxArguments means no upper limit.
        if (count < command.minArguments || (command.maxArguments >= 0 && count > command.maxArguments))
            throw UsageError(count < command.minArguments ? QStringLiteral("too few arguments")
                                                          : QStringLiteral("too many arguments"));
        command.run(parsed);
        return 0;
    } catch (const UsageError& error) {
        // Also reached when parseArguments or the command itself throws UsageError, so a command
        // can reject its arguments with status 2.
        return misused(what, QString::fromUtf8(error.what()) + QLatin1Char('\n') + usage(command));
    } catch (const std::exception& error) {
        printErrorLine(QString::fromUtf8(error.what()));
        return Failed;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // The application object must exist before its arguments are asked for.
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int status = run(arguments);
    std::fflush(stdout);
    return status;
}
