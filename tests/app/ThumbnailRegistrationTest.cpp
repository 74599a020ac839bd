/*
 * Switches the thumbnail provider on and off inside a temporary home folder and reads back what
 * was stored. Enabling checks that the program's files exist, writes the registry values and then
 * the desktop files; disabling takes them away again. The registry is an INI file here, which the
 * fixture reads and writes directly to set up foreign or odd states. Several tests make one step
 * fail to show what the earlier steps leave behind. The last tests check that the window's menu
 * mark follows the stored state and not the user's click.
 */
#include "app/ThumbnailRegistration.h"

#include "support/DesktopEntry.h"
#include "support/ErrorMessage.h"
#include "support/XdgFolders.h"
#include "support/gui/TestWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The same class id is part of ServerKey below. The handler value leads to the server through it,
// so the two must be changed together.
const QString ProviderText = QStringLiteral("{879C5672-E9BE-4C28-9D47-13749B8C6510}");
const QString HandlerKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\.txd\\ShellEx\\{E357FCCD-A995-4576-B01F-234630154E96}");
const QString ServerKey = QStringLiteral(
    "HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\{879C5672-E9BE-4C28-9D47-13749B8C6510}\\InprocServer32");
// Enabling and disabling both report this text when the handler value names another class id.
const char* const ForeignHandler = "Another TXD thumbnail provider is registered for this account.";

// Every test gets its own settings and desktop data folders.
class ThumbnailRegistrationTest : public ::testing::Test {
protected:
    // A program folder holding the thumbnail module and the thumbnailer (their bytes do not matter).
    QString programFolder(const QString& name)
    {
        // Returns the folder after creating both files empty; each is closed when its QFile goes
        // out of scope.
        const QString folder = home.filePath(name);
        QDir().mkpath(folder);
        for (const char* file : {"/KLVNThumbnails.so", "/klvn-thumbnailer"}) {
            QFile f(folder + file);
            f.open(QIODevice::WriteOnly);
        }
        return folder;
    }

    // The registry stand-in, read and written as a plain INI file with the registry's key paths.
    QString registryFile() const { return home.filePath("config/KLVN/registry.ini"); }
    QVariant value(const QString& key, const QString& name) const
    {
        // QSettings separates groups with "/", so the backslashes of the registry path are
        // replaced to reach the same nested key in the INI file.
        return QSettings(registryFile(), QSettings::IniFormat).value(QString(key).replace('\\', '/') + '/' + name);
    }
    void setValue(const QString& key, const QString& name, const QString& data) const
    {
        // The temporary QSettings writes its change to the file when it is destroyed at the end of
        // this statement, so the code under test finds it there.
        QSettings(registryFile(), QSettings::IniFormat).setValue(QString(key).replace('\\', '/') + '/' + name, data);
    }

    QString entryPath() const { return home.filePath("data/thumbnailers/klvn-txd.thumbnailer"); }
    QString mimePath() const { return home.filePath("data/mime/packages/klvn-txd.xml"); }
    // Gives an empty array when the file is missing, so a lookup in it fails the comparison and
    // not the reading.
    QByteArray entry() const
    {
        QFile f(entryPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The order of these two members matters: the folders are set up from the path of home, and on
    // destruction they go before the directory is removed.
    QTemporaryDir home;
    XdgFolders folders{home.path()};
};

TEST_F(ThumbnailRegistrationTest, EnablingWritesTheThreeValuesAndTheDesktopFilesDisablingRemovesThem)
{
    const QString folder = programFolder("program");
    ASSERT_FALSE(isThumbnailProviderEnabled());

    setThumbnailProvider(true, folder);
    EXPECT_TRUE(isThumbnailProviderEnabled());
    EXPECT_EQ(value(HandlerKey, "Default").toString(), ProviderText);
    EXPECT_EQ(value(ServerKey, "Default").toString(), folder + "/KLVNThumbnails.so");
    EXPECT_EQ(value(ServerKey, "ThreadingModel").toString(), "Apartment");
    const QByteArray thumbnailer = entry();
    EXPECT_EQ(desktopEntryValue(thumbnailer, "Thumbnailer Entry", "TryExec"), folder + "/klvn-thumbnailer");
    // The desktop fills in the wanted size for %s, the input file for %i and the output file for
    // %o.
    EXPECT_EQ(desktopEntryValue(thumbnailer, "Thumbnailer Entry", "Exec"), folder + "/klvn-thumbnailer -s %s %i %o");
    EXPECT_EQ(desktopEntryValue(thumbnailer, "Thumbnailer Entry", "MimeType"), "image/x-txd;model/x-dff;");
    // The account gets the very MIME package the system package installs, so the two never
    // define the types differently.
    QFile mime(mimePath());
    // Both files must open before they are compared, as two failed reads would give equal empty
    // arrays.
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    const QByteArray package = mime.readAll();
    QFile installed(KLVN_SOURCE_DIR "/resources/desktop/kelvane-mime.xml");
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(package, installed.readAll());
    EXPECT_TRUE(package.contains(R"(<mime-type type="image/x-txd">)"));
    EXPECT_TRUE(package.contains(R"(<glob pattern="*.txd"/>)"));

    setThumbnailProvider(false, folder);
    EXPECT_FALSE(isThumbnailProviderEnabled());
    // An invalid value means that the entry is gone; one that was merely emptied would still be
    // valid.
    EXPECT_FALSE(value(HandlerKey, "Default").isValid());
    EXPECT_FALSE(value(ServerKey, "Default").isValid());
    EXPECT_FALSE(value(ServerKey, "ThreadingModel").isValid());
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_FALSE(QFile::exists(mimePath()));
}

TEST_F(ThumbnailRegistrationTest, OwnClassIdInLowerCaseIsStillOurs)
{
    const QString folder = programFolder("program");
    setValue(HandlerKey, "Default", ProviderText.toLower());
    EXPECT_EQ(messageOf([&] { setThumbnailProvider(true, folder); }), "<no error>");
    EXPECT_TRUE(isThumbnailProviderEnabled());

    // The lower-case id is stored anew so that disabling meets that spelling, whatever enabling
    // has written in the meantime.
    setValue(HandlerKey, "Default", ProviderText.toLower());
    EXPECT_EQ(messageOf([&] { setThumbnailProvider(false, folder); }), "<no error>");
    EXPECT_FALSE(value(HandlerKey, "Default").isValid());
}

TEST_F(ThumbnailRegistrationTest, AnotherProviderIsNeitherOverwrittenNorRemoved)
{
    const QString folder = programFolder("program");
    const QString foreign = "{00000000-1111-2222-3333-444444444444}";
    setValue(HandlerKey, "Default", foreign);
    // The server key uses our own class id but names another file. It has to survive too, so the
    // handler must be checked before either key is touched.
    setValue(ServerKey, "Default", "C:\\Other\\provider.dll");

    for (bool enable : {true, false}) {
        SCOPED_TRACE(enable ? "enabling" : "disabling");
        EXPECT_EQ(messageOf([&] { setThumbnailProvider(enable, folder); }), ForeignHandler);
        EXPECT_EQ(value(HandlerKey, "Default").toString(), foreign);
        EXPECT_EQ(value(ServerKey, "Default").toString(), "C:\\Other\\provider.dll");
        EXPECT_FALSE(QFile::exists(entryPath()));
        EXPECT_FALSE(isThumbnailProviderEnabled());
    }
}

TEST_F(ThumbnailRegistrationTest, MissingModuleOrThumbnailerWritesNothing)
{
    const QString empty = home.filePath("empty");
    QDir().mkpath(empty);
    // This folder lacks both files and the message names the module, so the module is looked for
    // first. The half-installed folder below gets past that check and fails on the thumbnailer.
    EXPECT_EQ(messageOf([&] { setThumbnailProvider(true, empty); }), ("Missing " + empty + "/KLVNThumbnails.so").toStdString());

    const QString halfInstalled = programFolder("half");
    QFile::remove(halfInstalled + "/klvn-thumbnailer");
    EXPECT_EQ(messageOf([&] { setThumbnailProvider(true, halfInstalled); }),
              ("Missing " + halfInstalled + "/klvn-thumbnailer").toStdString());

    // Not even the registry file exists, so both checks come before the first write.
    EXPECT_FALSE(QFile::exists(registryFile()));
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_FALSE(isThumbnailProviderEnabled());
}

TEST_F(ThumbnailRegistrationTest, InstalledProgramRegistersTheModuleFromItsLibraryFolder)
{
    // bin/ holds the thumbnailer; the module lies in the package's private library folder.
    const QString bin = home.filePath("usr/bin");
    QDir().mkpath(bin);
    QFile thumbnailer(bin + "/klvn-thumbnailer");
    ASSERT_TRUE(thumbnailer.open(QIODevice::WriteOnly));
    // The library folder is given relative to the program folder. cleanPath resolves steps such as
    // "..", and the stored path must have this same cleaned form to compare equal.
    const QString module = QDir::cleanPath(bin + "/" KLVN_MODULE_FROM_PROGRAM "/KLVNThumbnails.so");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(module).path()));
    QFile moduleFile(module);
    ASSERT_TRUE(moduleFile.open(QIODevice::WriteOnly));

    setThumbnailProvider(true, bin);
    EXPECT_TRUE(isThumbnailProviderEnabled());
    EXPECT_EQ(value(ServerKey, "Default").toString(), module);
    EXPECT_EQ(desktopEntryValue(entry(), "Thumbnailer Entry", "TryExec"), bin + "/klvn-thumbnailer");
}

TEST_F(ThumbnailRegistrationTest, MovedProgramFolderReadsAsDisabledUntilEnabledAgain)
{
    const QString before = programFolder("before");
    setThumbnailProvider(true, before);
    // The registry values stay behind when the folder goes. The provider reads as disabled all the
    // same, so the stored values alone are not enough: the registered files must exist.
    ASSERT_TRUE(QDir(before).removeRecursively());
    EXPECT_FALSE(isThumbnailProviderEnabled());

    const QString after = programFolder("after");
    // Enabling again replaces the stale paths without disabling first, because the handler value
    // still holds our own class id.
    setThumbnailProvider(true, after);
    EXPECT_TRUE(isThumbnailProviderEnabled());
    EXPECT_EQ(value(ServerKey, "Default").toString(), after + "/KLVNThumbnails.so");
    EXPECT_EQ(desktopEntryValue(entry(), "Thumbnailer Entry", "TryExec"), after + "/klvn-thumbnailer");
}

TEST_F(ThumbnailRegistrationTest, ExecLineQuotesAProgramFolderWithReservedCharacters)
{
    // The raw string keeps the quotes and the backslash literal. In an Exec line a percent sign
    // starts a field code, while spaces, dollar signs, quotes, backticks and backslashes have
    // meanings of their own.
    const QString folder = programFolder(R"(Kel vane $HOME "q" `x` 100% a\b)");
    setThumbnailProvider(true, folder);
    const QString exec = desktopEntryValue(entry(), "Thumbnailer Entry", "Exec");
    // The line is split and its codes are filled in as a desktop would do it. The program path
    // must come back unchanged as one argument, with "100%" intact and its spaces not splitting
    // it.
    EXPECT_EQ(execArguments(exec, {{'s', "128"}, {'i', "/in.txd"}, {'o', "/out.png"}}),
              QStringList({folder + "/klvn-thumbnailer", "-s", "128", "/in.txd", "/out.png"}))
        << exec.toStdString();
}

TEST_F(ThumbnailRegistrationTest, WriteFailuresAreReported)
{
    const QString folder = programFolder("program");
    // A folder where the registry file should be: the server key cannot be flushed.
    QDir().mkpath(registryFile());
    EXPECT_EQ(messageOf([&] { setThumbnailProvider(true, folder); }), "Could not register the thumbnail DLL");
    EXPECT_FALSE(isThumbnailProviderEnabled());
    // The obstacle has to go, or the second attempt would stop at the registry again and never
    // reach the desktop entry.
    QDir(registryFile()).removeRecursively();

    // A file where the thumbnailers folder should be: the desktop entry cannot be written.
    QDir().mkpath(home.filePath("data"));
    QFile blocker(home.filePath("data/thumbnailers"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(messageOf([&] { setThumbnailProvider(true, folder); }), "Could not update Explorer thumbnail settings");
}

TEST_F(ThumbnailRegistrationTest, StartUpCheckMarkFollowsTheStoredState)
{
    {
        // This window closes before the state changes. The second one starts with the provider
        // enabled, which shows that the mark is read at start-up and not carried over.
        TestWindow t;
        EXPECT_TRUE(t.window.headerBar().thumbnailsAction->isEnabled());
        EXPECT_FALSE(t.window.headerBar().thumbnailsAction->isChecked());
    }
    setThumbnailProvider(true, programFolder("program"));
    TestWindow t;
    EXPECT_TRUE(t.window.headerBar().thumbnailsAction->isChecked());
}

TEST_F(ThumbnailRegistrationTest, ToggleReportsWhatItDidAndShowsTheStateReadBack)
{
    TestWindow t;
    QAction* action = t.window.headerBar().thumbnailsAction;
    const QString folder = programFolder("program");

    // The folder is passed in so that the switch can succeed; the test program's own folder has no
    // module.
    toggleThumbnailProvider(t.window, true, folder);
    EXPECT_EQ(t.window.statusBar()->currentMessage(), "TXD thumbnails enabled. Use large icons in Explorer.");
    EXPECT_TRUE(action->isChecked());

    toggleThumbnailProvider(t.window, false, folder);
    EXPECT_EQ(t.window.statusBar()->currentMessage(), "TXD thumbnail provider disabled.");
    EXPECT_FALSE(action->isChecked());

    // The menu's own switch uses the program's folder, which holds no module here: one
    // warning, and the check mark drops back.
    action->trigger();
    // The list holds exactly one warning, so the two successful switches before it gave none.
    EXPECT_EQ(t.dialogs->warnings(),
              QStringList({"Missing " + QCoreApplication::applicationDirPath() + "/KLVNThumbnails.so"}));
    EXPECT_FALSE(action->isChecked());

    // A failure after the registry values were written: the mark shows what is stored.
    QDir(home.filePath("data/thumbnailers")).removeRecursively();
    // A plain file now has the folder's name, so the desktop entry cannot be created inside it.
    QFile blocker(home.filePath("data/thumbnailers"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    toggleThumbnailProvider(t.window, true, folder);
    // Warnings add up over the test, and the missing module is still in the list, so the newest
    // one is compared.
    EXPECT_EQ(t.dialogs->warnings().last(), "Could not update Explorer thumbnail settings");
    // The mark stays on despite the warning: the registry values were stored before the desktop
    // entry failed, and the state is read back from them. Setting the mark from success or failure
    // would show the wrong state here.
    EXPECT_TRUE(action->isChecked());
}

} // namespace
