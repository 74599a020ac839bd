#include "app/MainWindow.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstring>

namespace {

const char* const HelpText =
    "Usage: KLVN [FILE]\n"
    "\n"
    "View and edit GTA Vice City and San Andreas PC assets in a window: IMG archives (Vice City\n"
    ".img with its .dir, San Andreas VER2), TXD texture dictionaries, DFF models, IFP animation\n"
    "packages and ADF/MP3 radio audio.\n"
    "\n"
    "FILE, when given, is opened at start; later arguments are ignored. Files can also be opened\n"
    "from the window or dropped onto it. Edits stay in memory until Save or Save as.\n"
    "\n"
    "  -h, --help  show this help and exit\n"
    "\n"
    "Batch work without a window: kelvane --help.\n";

} // namespace

int main(int argc, char** argv)
{
    // Answered before the application object exists, so the help needs no display.
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(HelpText, stdout);
        return 0;
    }

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KLVN"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/KLVN.png")));
    QApplication::setStyle(QStringLiteral("Fusion"));

    // Destroyed before the application object, as every widget must be.
    MainWindow window;
    window.show();
    // Only the first argument is a document; the rest are ignored.
    if (argc > 1)
        window.open(QCoreApplication::arguments().at(1));
    return app.exec();
}
