/*
 * Registers the thumbnail module for the current account and reads that state back. Two keys work
 * together: the handler key of .txd names the provider class, and the server key of that class
 * names the module file. On Windows they are registry keys; elsewhere they live in an INI file,
 * and a thumbnailer entry and a MIME package are written beside them. setThumbnailProvider checks
 * first, then writes, reads back, and announces the change last.
 */
#include "app/ThumbnailRegistration.h"

#include "app/MainWindow.h"
#include "app/RunGuarded.h"
#include "renderware/Require.h"
#include "thumbnails/ClassIds.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStatusBar>

#include <algorithm>
#include <memory>

#ifdef _WIN32
#include <shlobj.h>
#else
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include "thumbnails/ModuleLocation.h"
#endif

namespace {

// In the Windows registry QSettings takes this name for a key's unnamed default value, which is
// where the shell looks; in the INI file it is an ordinary name.
const QString DefaultValue = QStringLiteral("Default");

QString idText(const ClassId& id)
{
    return QString::fromLatin1(registryText(id).data());
}

QString handlerKey()
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\.txd\\ShellEx\\") + idText(ThumbnailProviderIid);
}

QString serverKey()
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\") + idText(ProviderClsid) +
           QStringLiteral("\\InprocServer32");
}

#ifdef _WIN32

QString modulePath(const QString& programFolder)
{
    return programFolder + QStringLiteral("/KLVNThumbnails.dll");
}

std::unique_ptr<QSettings> openKey(const QString& key)
{
    return std::make_unique<QSettings>(key, QSettings::NativeFormat);
}

// There are no desktop files on Windows; true lets the shared check in setThumbnailProvider pass.
bool updateDesktopEntries(bool, const QString&)
{
    return true;
}

void announceAssociationChange()
{
    // For this event the shell expects the ID list flag and two null items.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

#else

// Here the registry is an INI file with the same key paths, and the desktop's thumbnailer
// entry and MIME type make the thumbnails appear in file managers.
QString modulePath(const QString& programFolder)
{
    return thumbnailModulePath(programFolder);
}

std::unique_ptr<QSettings> openKey(const QString& key)
{
    const QString file =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/KLVN/registry.ini");
    auto settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    // QSettings parts groups with a slash, so with the backslashes replaced each step of the key
    // path becomes a group, and callers use the same value names on either platform.
    settings->beginGroup(QString(key).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return settings;
}

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString thumbnailerEntryPath()
{
    return dataFolder() + QStringLiteral("/thumbnailers/klvn-txd.thumbnailer");
}

QString mimePackagePath()
{
    return dataFolder() + QStringLiteral("/mime/packages/klvn-txd.xml");
}

// The same MIME package and thumbnailer entry the installed package puts in the system folders,
// so an account's registration only overrides the system one (same file name, same types).
QByteArray desktopFile(const QString& name)
{
    QFile file(QStringLiteral(":/desktop/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One Exec argument: field-code percents doubled, and quoted with the four escapes when it holds
// a character the format reserves, so no folder name can split or alter the command.
QString execArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString text = argument;
    // A single percent would start a field code. The doubling needs no quotes by itself, so the
    // test below looks at the argument as given.
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (std::none_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); }))
        return text;
    QString quoted = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// A value as a desktop key file stores it.
QString keyFileValue(QString value)
{
    // The backslash goes first; done later, it would double the backslashes that the other
    // replacements put in.
    return value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"))
        .replace(QLatin1Char('\t'), QStringLiteral("\\t"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"));
}

QByteArray thumbnailerEntry(const QString& program)
{
    // TryExec is a plain path and takes the key file escapes alone, while Exec is quoted as an
    // argument before them. A folder "a$b" therefore gets one backslash before the dollar sign
    // from the quoting, and the key file stores that as two.
    return QString::fromUtf8(desktopFile(QStringLiteral("klvn-txd.thumbnailer.in")))
        .replace(QStringLiteral("@TryExec@"), keyFileValue(program))
        .replace(QStringLiteral("@Exec@"), keyFileValue(execArgument(program)))
        .toUtf8();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile replaces the target only on commit, so a failure at an earlier step leaves the old
    // file as it was.
    QSaveFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size() && file.commit();
}

bool removeFile(const QString& path)
{
    const QFileInfo info(path);
    // A file that is not there counts as removed. The link test catches a link whose target is
    // gone, for which exists() is false.
    return !(info.exists() || info.isSymLink()) || QFile::remove(path);
}

bool updateDesktopEntries(bool enable, const QString& programFolder)
{
    if (!enable) {
        // Kept in a variable so that the second file is removed even when the first cannot be.
        const bool entryRemoved = removeFile(thumbnailerEntryPath());
        return removeFile(mimePackagePath()) && entryRemoved;
    }
    return writeFile(thumbnailerEntryPath(), thumbnailerEntry(programFolder + QStringLiteral("/klvn-thumbnailer"))) &&
           writeFile(mimePackagePath(), desktopFile(QStringLiteral("kelvane-mime.xml")));
}

// The desktop's counterpart of telling the shell that file associations changed.
void announceAssociationChange()
{
    const QString mimeFolder = dataFolder() + QStringLiteral("/mime");
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    // Without the folder or the tool nothing is run, and that is no error. Otherwise execute waits
    // for the tool to end.
    if (QFileInfo(mimeFolder).isDir() && !tool.isEmpty())
        QProcess::execute(tool, {mimeFolder});
}

#endif

// The hex digits of a class id mean the same in either case, so an id written in lower case still
// matches.
bool isProviderText(const QString& text)
{
    return text.compare(idText(ProviderClsid), Qt::CaseInsensitive) == 0;
}

} // namespace

bool isThumbnailProviderEnabled()
{
    // A missing value reads as an empty string, which is not the provider's id, so an account
    // without a handler counts as disabled.
    if (!isProviderText(openKey(handlerKey())->value(DefaultValue).toString()))
        return false;
    return QFileInfo::exists(openKey(serverKey())->value(DefaultValue).toString());
}

void setThumbnailProvider(bool enable, const QString& programFolder)
{
    const std::unique_ptr<QSettings> handler = openKey(handlerKey());
    const std::unique_ptr<QSettings> server = openKey(serverKey());
    const QString current = handler->value(DefaultValue).toString();
    // Checked before the first write, and for removal too, so that another program's handler stays
    // in place either way.
    require(current.isEmpty() || isProviderText(current),
            QStringLiteral("Another TXD thumbnail provider is registered for this account."));

    if (enable) {
        const QString module = modulePath(QDir::fromNativeSeparators(programFolder));
        // Missing files are found before anything is written, so a wrong folder leaves no
        // half-made registration.
        require(QFileInfo::exists(module), QStringLiteral("Missing ") + module);
#ifndef _WIN32
        // The thumbnailer entry starts this program, so it has to exist as well as the module.
        const QString thumbnailer = QDir::fromNativeSeparators(programFolder) + QStringLiteral("/klvn-thumbnailer");
        require(QFileInfo::exists(thumbnailer), QStringLiteral("Missing ") + thumbnailer);
#endif
        server->setValue(DefaultValue, QDir::toNativeSeparators(module));
        server->setValue(QStringLiteral("ThreadingModel"), QStringLiteral("Apartment"));
        // The server is written out and checked before the handler names its class, so a failure
        // here leaves no new handler pointing to a class without a module. Removal goes the other
        // way round, handler first.
        server->sync();
        require(server->status() == QSettings::NoError, QStringLiteral("Could not register the thumbnail DLL"));
        handler->setValue(DefaultValue, idText(ProviderClsid));
    } else {
        handler->remove(DefaultValue);
        server->remove(DefaultValue);
        server->remove(QStringLiteral("ThreadingModel"));
    }
    handler->sync();
    server->sync();
    const bool desktopUpdated = updateDesktopEntries(enable, programFolder);
    // Success needs more than clean writes: the state read back must equal the one asked for. When
    // enabling, that means the handler names this class and the module file exists.
    require(handler->status() == QSettings::NoError && server->status() == QSettings::NoError && desktopUpdated &&
                isThumbnailProviderEnabled() == enable,
            QStringLiteral("Could not update Explorer thumbnail settings"));
    announceAssociationChange();
}

void toggleThumbnailProvider(MainWindow& window, bool checked, const QString& programFolder)
{
    runGuarded(window.dialogs(), &window, [&] {
        setThumbnailProvider(checked, programFolder);
        window.statusBar()->showMessage(checked ? QStringLiteral("TXD thumbnails enabled. Use large icons in Explorer.")
                                                : QStringLiteral("TXD thumbnail provider disabled."));
    });
    // Set from the registration and not from checked, so a switch that failed puts the mark back
    // to what is really in force.
    window.headerBar().thumbnailsAction->setChecked(isThumbnailProviderEnabled());
}
