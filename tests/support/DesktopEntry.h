#pragma once

// Reading freedesktop desktop-entry files as the desktop does, from the Desktop Entry format's
// own rules: key-file escapes, Exec quoting and field codes.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The value of key in group, its escapes (\s \n \t \r \\) undone; a null string when absent.
QString desktopEntryValue(const QByteArray& file, const QString& group, const QString& key);

// An Exec value split into its arguments: double-quoted arguments with \" \` \$ \\ escapes,
// "%%" for a percent, and each "%c" replaced by fields[c] (empty when c has no field).
QStringList execArguments(const QString& exec, const QHash<QChar, QString>& fields);
