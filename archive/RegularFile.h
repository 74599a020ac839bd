#pragma once

#include <QFile>
#include <QString>

enum class RegularOpen {
    Opened,
    NotAFile, // a folder, pipe, device or socket
    Failed,   // the open itself failed; errno says why
};

// Opens path for reading, refusing anything but a regular file without ever waiting: a pipe
// swapped in after a check would block a plain open until some writer came. The file is
// opened non-blocking, checked through its descriptor, then read as usual.
RegularOpen openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode = QIODevice::ReadOnly);
