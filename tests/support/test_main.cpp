#ifdef KLVN_GUI_TESTS
#include <QApplication>
#else
#include <QGuiApplication>
#endif
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/XdgFolders.h"

// Leaks inside system libraries that load once per process (fonts, sound, media plugins) are
// not ours; the list is built in so every way of running a test program agrees on it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libgst\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libpulse.so\n"
           "leak:libpulsecommon\n"
           "leak:libasound.so\n"
           "leak:libdbus-1.so\n";
}

// Every test program gets an application object: the window's tests a widget one, the core's
// one for images and fonts.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and desktop data go to a folder of this run, never to the user's home.
    const QTemporaryDir home;
    const XdgFolders folders(home.path());
#ifdef KLVN_GUI_TESTS
    QApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
