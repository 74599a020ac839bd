#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Points settings (XDG_CONFIG_HOME) and desktop data (XDG_DATA_HOME) at folder/config and
// folder/data while it lives, never at the user's own, and puts the previous values back after.
class XdgFolders {
public:
    explicit XdgFolders(const QString& folder)
        : savedConfig(qgetenv("XDG_CONFIG_HOME")), savedData(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/data")));
    }
    ~XdgFolders()
    {
        qputenv("XDG_CONFIG_HOME", savedConfig);
        qputenv("XDG_DATA_HOME", savedData);
    }
    XdgFolders(const XdgFolders&) = delete;
    XdgFolders& operator=(const XdgFolders&) = delete;

private:
    QByteArray savedConfig, savedData;
};
