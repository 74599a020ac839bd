/*
 * Sorts a command's words into positional arguments and options, checked against the option specs
 * the command declares. parseArguments stores an option under the main name of its spec, so
 * choice, requiredValue and the commands find it by that name whichever spelling was typed.
 * Mistakes in the call are thrown as UsageError.
 */
#include "cli/Arguments.h"

namespace {

const OptionSpec* findSpec(const QList<OptionSpec>& specs, const QString& name)
{
    for (const OptionSpec& spec : specs)
        if (spec.name == name || (!spec.alias.isEmpty() && spec.alias == name))
            return &spec;
    return nullptr;
}

} // namespace

Arguments parseArguments(const QStringList& arguments, const QList<OptionSpec>& specs)
{
    Arguments result;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" counts as positional, and after "--" so does every word, even one that starts
        // with a dash.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            result.positional.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name = argument;
        QString value;
        bool inlineValue = false;
        if (argument.startsWith(QLatin1String("--")) && argument.contains(QLatin1Char('='))) {
            // Only the first '=' splits: "--name=a=b" gives the name "--name" and the value "a=b".
            name = argument.section(QLatin1Char('='), 0, 0);
            value = argument.section(QLatin1Char('='), 1);
            inlineValue = true;
        }
        // A short option may carry its value attached: -j4, -oDIR.
        if (!argument.startsWith(QLatin1String("--")) && argument.size() > 2) {
            // The first two characters must name an option that takes a value; otherwise the whole
            // word is looked up below and, if unknown, reported in full.
            const OptionSpec* shortSpec = findSpec(specs, argument.left(2));
            if (shortSpec && shortSpec->takesValue) {
                name = argument.left(2);
                value = argument.mid(2);
                inlineValue = true;
            }
        }
        const OptionSpec* spec = findSpec(specs, name);
        if (!spec)
            throw UsageError(QStringLiteral("unknown option ") + name);
        if (spec->takesValue && !inlineValue) {
            if (i + 1 >= arguments.size())
                throw UsageError(QStringLiteral("option ") + name + QStringLiteral(" needs a value"));
            // Stepping i consumes the next word whatever it looks like, so a value may begin with
            // a dash, as in "--yaw -30".
            value = arguments[++i];
        } else if (!spec->takesValue && inlineValue) {
            throw UsageError(QStringLiteral("option ") + name + QStringLiteral(" takes no value"));
        }
        // Keyed by the main name, so "-o a --output b" counts as one option given twice.
        if (result.options.contains(spec->name) && !spec->repeatable)
            throw UsageError(QStringLiteral("option ") + spec->name + QStringLiteral(" given twice"));
        result.options.insert(spec->name, value);
        if (spec->repeatable)
            result.repeated[spec->name].append(value);
    }
    return result;
}

QString choice(const Arguments& arguments, const QString& name, const QStringList& choices, bool required)
{
    if (!arguments.has(name)) {
        if (required)
            throw UsageError(QStringLiteral("option ") + name + QStringLiteral(" is required (")
                             + choices.join(QLatin1Char('|')) + QStringLiteral(")"));
        // The first choice is the default, so choices must not be empty.
        return choices.first();
    }
    // The typed value is lower-cased, so choices must be written in lower case.
    const QString value = arguments.value(name).toLower();
    if (!choices.contains(value))
        throw UsageError(QStringLiteral("option ") + name + QStringLiteral(" must be one of ")
                         + choices.join(QLatin1Char('|')));
    return value;
}

QString requiredValue(const Arguments& arguments, const QString& name)
{
    // An empty value, as in "--output=", counts as missing.
    if (!arguments.has(name) || arguments.value(name).isEmpty())
        throw UsageError(QStringLiteral("option ") + name + QStringLiteral(" is required"));
    return arguments.value(name);
}
