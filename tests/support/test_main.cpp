#include <QApplication>
#include <gtest/gtest.h>

// Every test program gets an application object, so GUI tests can build the real window.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
