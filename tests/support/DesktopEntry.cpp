/*
 * Looks up one key of a desktop-entry file and splits an Exec line into arguments. The two undo
 * separate layers of escaping, so an Exec value goes through the first function before the second:
 * four backslashes inside quotes in the file become two, then one.
 */
#include "support/DesktopEntry.h"

QString desktopEntryValue(const QByteArray& file, const QString& group, const QString& key)
{
    QString current;
    for (const QString& line : QString::fromUtf8(file).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('['))) {
            current = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
            continue;
        }
        // The first equals sign ends the key, so a value may contain more of them. The first
        // matching line of the group wins.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (current != group || equals < 0 || line.left(equals).trimmed() != key)
            continue;
        const QString raw = line.mid(equals + 1).trimmed();
        QString value;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            // A lone backslash at the end of the value is kept as it is.
            if (raw[i] != QLatin1Char('\\') || i + 1 == raw.size()) {
                value += raw[i];
                continue;
            }
            const QChar next = raw[++i];
            value += next == QLatin1Char('s')   ? QChar(' ')
                     : next == QLatin1Char('n') ? QChar('\n')
                     : next == QLatin1Char('t') ? QChar('\t')
                     : next == QLatin1Char('r') ? QChar('\r')
                                                : next;
        }
        return value;
    }
    return {};
}

QStringList execArguments(const QString& exec, const QHash<QChar, QString>& fields)
{
    QStringList arguments;
    QString argument;
    // Tells an empty argument from no argument: a pair of quotes with nothing between them yields
    // one empty string, while repeated blanks yield nothing.
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A closing quote does not end the argument, so a"b c"d becomes the single
                // argument ab cd.
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size() && QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                argument += exec[++i];
            } else if (c == QLatin1Char('%') && i + 1 < exec.size()) {
                const QChar code = exec[++i];
                argument += code == QLatin1Char('%') ? QStringLiteral("%") : fields.value(code);
            } else {
                argument += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                arguments.append(argument);
            argument.clear();
            inArgument = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inArgument = true;
        } else if (c == QLatin1Char('%') && i + 1 < exec.size()) {
            const QChar code = exec[++i];
            argument += code == QLatin1Char('%') ? QStringLiteral("%") : fields.value(code);
            // Set even when the field is empty, so a bare code without a value still gives an
            // empty argument.
            inArgument = true;
        } else {
            argument += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.append(argument);
    return arguments;
}
