#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <stdexcept>

// A mistake in how the program was called (exit status 2), as opposed to a failed operation.
struct UsageError : std::runtime_error {
    explicit UsageError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

struct OptionSpec {
    QString name;      // as typed: "--force", "-o"
    bool takesValue = false;
    QString alias;     // another spelling, e.g. "--output" for "-o"
    bool repeatable = false; // may be given more than once; every value is kept
};

// One command's arguments once options are taken out; options are keyed by their main name.
struct Arguments {
    QStringList positional;
    QMap<QString, QString> options;
    QMap<QString, QStringList> repeated; // every value of a repeatable option, in order

    bool has(const QString& name) const { return options.contains(name); }
    QString value(const QString& name) const { return options.value(name); }
    QStringList values(const QString& name) const { return repeated.value(name); }
};

// Options may stand anywhere; "--name=value" and "--name value" both work; "--" ends options.
// Throws UsageError for an unknown option, a missing value or a single option given twice.
Arguments parseArguments(const QStringList& arguments, const QList<OptionSpec>& specs);

// The value of an option that must be one of choices (first choice when absent and optional).
QString choice(const Arguments& arguments, const QString& name, const QStringList& choices, bool required);

// The value of an option the command cannot do without.
QString requiredValue(const Arguments& arguments, const QString& name);
