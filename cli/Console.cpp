/*
 * Writes the tool's text and JSON to stdout and stderr, and throws failures whose messages carry
 * the file they concern.
 */
#include "cli/Console.h"

#include <QJsonDocument>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

void printLine(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
}

void printErrorLine(const QString& text)
{
    // Buffered stdout is flushed first, so on a shared terminal the error appears after the lines
    // printed before it.
    std::fflush(stdout);
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
}

void printJson(const QJsonObject& document)
{
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
}

bool stderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

QString aboutFile(const QString& file, const QString& message)
{
    return file + QStringLiteral(": ") + message;
}

void failAbout(const QString& file, const QString& message)
{
    throw std::runtime_error(aboutFile(file, message).toStdString());
}

void failIfAny(const QStringList& failures)
{
    // An empty list returns normally, so a batch can call this at its end in any case.
    if (!failures.isEmpty())
        throw std::runtime_error(failures.join(QLatin1Char('\n')).toStdString());
}
