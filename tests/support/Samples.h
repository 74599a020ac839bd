#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <string>

// The real game files some tests read lie outside the project, in ../shared/samples beside the
// checkout (never copied in). Where they are absent those tests skip, and say so loudly.

inline QString samplesFolder()
{
    return QStringLiteral(KLVN_SAMPLES_DIR);
}

// A real file from the folder, or empty bytes when it is absent.
inline QByteArray sampleBytes(const char* name)
{
    QFile file(samplesFolder() + QLatin1Char('/') + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The skip message for a test that needs what (a file name or a kind of file) from the folder;
// also printed to stderr, so that a run without the samples cannot pass unnoticed.
inline std::string samplesAbsent(const QString& what = QString())
{
    const std::string message = "REAL SAMPLES ABSENT: " + samplesFolder().toStdString()
        + (what.isEmpty() ? std::string() : " has no " + what.toStdString()) + "; test skipped";
    std::fprintf(stderr, "%s\n", message.c_str());
    return message;
}
