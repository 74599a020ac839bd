#include "app/MainWindow.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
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
