/*
 * Checks the text exportObj writes: for each geometry in turn, v lines with posed positions and
 * then f lines, whose vertex numbers start at one and run on across geometries. Number formatting
 * is compared with one expected text twice, first plainly and then with a decimal-comma locale set
 * in both the C library and Qt.
 */
#include "models/ObjExport.h"

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

Geometry rigid(QList<QVector3D> positions, QList<Triangle> triangles)
{
    Geometry g;
    g.positions = std::move(positions);
    g.triangles = std::move(triangles);
    return g;
}

Model oneFrame(QList<Geometry> geometries)
{
    Model m;
    m.frames = {Frame()};
    m.geometries = std::move(geometries);
    return m;
}

TEST(ExportObj, OneTriangleIsFourLines)
{
    const Model m = oneFrame({rigid({{0, 0, 0}, {1, 0, 0}, {0, 0.5f, 2}}, {Triangle{{0, 1, 2}}})});
    EXPECT_EQ(exportObj(m, bindPose(m)), QByteArray("v 0 0 0\nv 1 0 0\nv 0 0.5 2\nf 1 2 3\n"));
}

TEST(ExportObj, FacesNumberVerticesAcrossAllGeometries)
{
    const Model m = oneFrame({rigid({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {Triangle{{2, 1, 0}}}),
                              rigid({}, {}),
                              rigid({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}, {Triangle{{0, 1, 2}}, Triangle{{3, 2, 1}}})});
    // Three vertices precede the last geometry and the empty one adds none, so its index 0 is
    // written as 0 + 3 + 1 = 4.
    EXPECT_EQ(exportObj(m, bindPose(m)),
              QByteArray("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 3 2 1\n"
                         "v 0 0 1\nv 1 0 1\nv 0 1 1\nv 1 1 1\nf 4 5 6\nf 7 6 5\n"));
    EXPECT_EQ(exportObj(oneFrame({}), Pose{QMatrix4x4()}), QByteArray());
}

TEST(ExportObj, WritesThePosedPositions)
{
    Model m = oneFrame({rigid({{1, 2, 3}}, {})});
    QMatrix4x4 moved;
    moved.translate(10, 0, -0.25f);
    EXPECT_EQ(exportObj(m, Pose{moved}), QByteArray("v 11 2 2.75\n"));
}

// %g with six significant digits; the text must not depend on the user's locale.
QByteArray numbersText()
{
    const Model m = oneFrame({rigid({{1234567, 0.0001f, 0.00001f},
                                     {-0.0f, 100000, 1000000},
                                     {0.1f, -1.5f, 123.4567f},
                                     {3.0e-20f, -2.5e12f, 0.000123456f}},
                                    {})});
    return exportObj(m, bindPose(m));
}

// The %g format turns to an exponent below 1e-4 or once six digits cannot hold the integer part:
// 0.0001 and 100000 stay plain, while 0.00001 and 1000000 do not. Negative zero keeps its sign.
const QByteArray NumbersExpected = "v 1.23457e+06 0.0001 1e-05\n"
                                   "v -0 100000 1e+06\n"
                                   "v 0.1 -1.5 123.457\n"
                                   "v 3e-20 -2.5e+12 0.000123456\n";

TEST(ExportObj, FormatsLikePrintfGeneralWithSixDigits)
{
    EXPECT_EQ(numbersText(), NumbersExpected);
}

// A locale whose decimal separator is a comma: the system's German one, or one compiled here
// from the system's locale sources when it is not installed (Latin-1 compiles in a blink).
bool useDecimalCommaLocale(const QString& folder)
{
    if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
        return true;
    const QString name = QStringLiteral("de_DE.ISO-8859-1");
    // An exit status of 1 means localedef gave warnings but still wrote the locale, so it is
    // accepted; setlocale below decides whether the result is usable.
    if (QProcess::execute(QStringLiteral("localedef"), {"-i", "de_DE", "-f", "ISO-8859-1", QDir(folder).filePath(name)}) > 1)
        return false;
    qputenv("LOCPATH", folder.toLocal8Bit());
    return std::setlocale(LC_ALL, name.toLatin1().constData()) != nullptr;
}

TEST(ExportObj, IgnoresADecimalCommaLocale)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray previousLocPath = qgetenv("LOCPATH");
    if (!useDecimalCommaLocale(folder.path()))
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    // Qt's default locale is separate from the C library's, so both are switched to catch
    // formatting that goes through either.
    const QLocale previousDefault;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    const std::string printed = probe;
    const QByteArray text = numbersText();

    // These settings belong to the whole process, so they are put back before the checks, which
    // use only the text captured above.
    QLocale::setDefault(previousDefault);
    std::setlocale(LC_ALL, "C");
    // A null value means the variable was not set at all, which differs from set but empty, so it
    // is removed again.
    if (previousLocPath.isNull())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", previousLocPath);

    EXPECT_EQ(printed, "0,5"); // the locale is in force
    EXPECT_EQ(text, NumbersExpected);
}

} // namespace
