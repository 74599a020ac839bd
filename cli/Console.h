#pragma once

#include <QJsonObject>
#include <QString>

#include <stdexcept>

// Text to stdout and stderr as UTF-8, each call a whole line (the newline is added).
void printLine(const QString& text);
void printErrorLine(const QString& text);
// One JSON document on stdout.
void printJson(const QJsonObject& document);
bool stderrIsTerminal();

// The message of a failed operation with the file it concerns in front: "file: message".
QString aboutFile(const QString& file, const QString& message);
[[noreturn]] void failAbout(const QString& file, const QString& message);

// Runs work; a failure comes back out with file in front of its message.
template <typename Work>
auto concerning(const QString& file, Work&& work) -> decltype(work())
{
    try {
        return work();
    } catch (const std::exception& error) {
        failAbout(file, QString::fromUtf8(error.what()));
    }
}

// Several failures at once (one line each, already prefixed), so a batch reports them all.
void failIfAny(const QStringList& failures);
