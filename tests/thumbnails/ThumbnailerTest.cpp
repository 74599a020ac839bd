/*
 * Tests the thumbnailer as a separate process. The fixture enables the thumbnails inside a
 * temporary home, reads the Exec line from the installed entry, and thumbnail() fills in that line
 * and runs it, returning exit code and error output. Dictionary results are compared pixel by
 * pixel with an average computed here from the decoded first texture, while model results are
 * checked for size, transparency and colour. Failing runs must exit non-zero with exactly one line
 * of error output. Tests on real files are skipped when the sample folder has none.
 */
#include "app/ThumbnailRegistration.h"
#include "archive/ImgArchive.h"
#include "archive/Package.h"
#include "textures/TextureImage.h"

#include "support/DesktopEntry.h"
#include "support/DffFixtures.h"
#include "support/PlainTxd.h"
#include "support/Samples.h"
#include "support/XdgFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

// The desktop thumbnailer run as a file manager runs it: the command comes from the entry that
// enabling the thumbnails installed, on the demo dictionaries and on real ones.
namespace {

// The file is closed, and so flushed, on return, before any process is started on it. A failed
// ASSERT leaves only this helper, not the calling test.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A dictionary of one plain texture.
void writeDictionary(const QString& path, const PlainTexture& texture = {})
{
    const PlainBytes bytes = plainDictionary(1, {plainNativeChunk(plainNativeStruct(texture))});
    writeBytes(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

struct ThumbnailerRun {
    // Stays -1 when the process does not start, crashes or runs past the time limit, so it differs
    // from every normal exit code.
    int exitCode = -1;
    QByteArray errors;
};

class ThumbnailerTest : public ::testing::Test {
protected:
    // The fixture's members are built before SetUp runs, so the XDG folders already point into the
    // temporary home and the entry is installed there instead of in the user's own folders.
    void SetUp() override
    {
        setThumbnailProvider(true, QStringLiteral(KLVN_THUMBNAILER_DIR));
        QFile entry(home.filePath("data/thumbnailers/klvn-txd.thumbnailer"));
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        exec = desktopEntryValue(entry.readAll(), "Thumbnailer Entry", "Exec");
        ASSERT_FALSE(exec.isEmpty());
    }

    ThumbnailerRun thumbnail(const QString& input, const QString& output, int size) const
    {
        // Maps the field codes of the Exec line to their values. The first item is the program and
        // the rest are passed as separate arguments without a shell, so a path with spaces stays
        // whole.
        const QStringList command =
            execArguments(exec, {{'s', QString::number(size)}, {'i', input}, {'o', output}});
        QProcess process;
        process.start(command.first(), command.mid(1));
        ThumbnailerRun run;
        // Waits up to a minute; a process still running after that is killed when the QProcess
        // goes out of scope.
        if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
            run.exitCode = process.exitCode();
        run.errors = process.readAllStandardError();
        return run;
    }

    // Declaration order matters: folders is built from the path of home, and is destroyed before
    // home removes the directory.
    QTemporaryDir home;
    XdgFolders folders{home.path()};
    QString exec;
};

// The thumbnail of image at size worked out from the box rule, premultiplied 0xAARRGGBB.
std::vector<std::uint32_t> boxAveraged(const QImage& image, int size, int& tw, int& th)
{
    const int w = image.width(), h = image.height(), side = std::min(size, 1024);
    // The longer side becomes exactly side and the other is scaled in proportion, rounding down
    // but never below 1. A 64x16 image at 128 is enlarged to 128x32; a 2048x1 image at 128 would
    // get height 0 and is given 1. Sizes above 1024 are treated as 1024.
    tw = std::max(1, w * side / std::max(w, h));
    th = std::max(1, h * side / std::max(w, h));
    std::vector<std::uint32_t> out;
    for (int y = 0; y < th; ++y) {
        const int y0 = y * h / th, y1 = std::max(y0 + 1, (y + 1) * h / th);
        for (int x = 0; x < tw; ++x) {
            // Source columns covered by output column x, end exclusive. From 5 columns to 2, x = 0
            // covers 0 to 1 and x = 1 covers 2 to 4. When enlarging, the range can come out empty,
            // and the max widens it to one column: from 2 to 4, each source column is simply used
            // twice.
            const int x0 = x * w / tw, x1 = std::max(x0 + 1, (x + 1) * w / tw);
            // 64-bit sums, because each opaque white pixel adds 255 * 255 and a box of little more
            // than 66,000 of them would overflow 32 bits.
            std::uint64_t a = 0, r = 0, g = 0, b = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const QRgb p = image.pixel(sx, sy);
                    // Colours are weighted by alpha, so the colour stored under a fully
                    // transparent pixel does not bleed into the average.
                    a += qAlpha(p);
                    r += std::uint64_t(qRed(p)) * qAlpha(p);
                    g += std::uint64_t(qGreen(p)) * qAlpha(p);
                    b += std::uint64_t(qBlue(p)) * qAlpha(p);
                }
            const std::uint64_t n = std::uint64_t(x1 - x0) * std::uint64_t(y1 - y0);
            // Dividing by 255 as well as n turns the weighted sums into premultiplied values,
            // rounded down. One opaque red and one transparent pixel give a = 255 / 2 = 127 and r
            // = 65025 / 510 = 127, hence 0x7F7F0000.
            out.push_back(std::uint32_t(a / n) << 24 | std::uint32_t(r / (255 * n)) << 16 |
                          std::uint32_t(g / (255 * n)) << 8 | std::uint32_t(b / (255 * n)));
        }
    }
    return out;
}

// Checks the PNG against the first texture of the dictionary file, or the refusal when the
// program itself cannot decode that texture.
void expectThumbnailOfFirstTexture(const ThumbnailerRun& run, const QString& dictionary,
                                   const QString& png, int size)
{
    QFile file(dictionary);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QImage first;
    // The same decoder as the program's decides which outcome to expect: if it throws, the
    // thumbnailer has to refuse the file too. The return keeps the refusal from reaching the image
    // checks below.
    try {
        first = textureToImage(splitPackage(file.readAll()).blocks.value(0).data);
    } catch (const std::runtime_error&) {
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
        return;
    }
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
    int tw = 0, th = 0;
    const std::vector<std::uint32_t> expected = boxAveraged(first, size, tw, th);
    // Naming the format makes Qt read the file as PNG whatever its suffix.
    QImage thumbnail(png, "PNG");
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_TRUE(thumbnail.hasAlphaChannel());
    // Fatal, because the loops below index both the image and the expected pixels by this size.
    ASSERT_EQ(thumbnail.size(), QSize(tw, th));
    // The PNG stores straight alpha; multiplied back by alpha it must give the box average.
    thumbnail = thumbnail.convertToFormat(QImage::Format_ARGB32);
    int wrong = 0;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const QRgb p = thumbnail.pixel(x, y);
            const int a = qAlpha(p);
            // Adding 127 rounds to nearest, which undoes the rounding of the stored straight
            // colour. With alpha 100 and premultiplied 30, the straight value is 76.5; stored as
            // 76 or 77, it comes back as 30 either way.
            const auto premultiplied = [a](int c) { return (c * a + 127) / 255; };
            const std::uint32_t shown = std::uint32_t(a) << 24 | std::uint32_t(premultiplied(qRed(p))) << 16 |
                                        std::uint32_t(premultiplied(qGreen(p))) << 8 |
                                        std::uint32_t(premultiplied(qBlue(p)));
            const std::uint32_t e = expected[std::size_t(y * tw + x)];
            // Counts every differing pixel but prints only the first three, so a wholly wrong
            // thumbnail does not flood the log.
            if (shown != e && wrong++ < 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << std::hex << shown << ", expected " << e;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ThumbnailerTest, DemoDictionariesGiveTheirFirstTextureBoxAveraged)
{
    const QString demo = home.filePath("demo");
    QDir().mkpath(demo);
    ASSERT_EQ(QProcess::execute(QStringLiteral(KLVN_DEMO_TOOL), {demo}), 0);
    int dictionaries = 0;
    for (const char* archiveName : {"demo.img", "demo-sa.img"}) {
        const ImgArchive archive = readImgArchive(demo + "/" + archiveName);
        for (qsizetype i = 0; i < archive.entries.size(); ++i) {
            if (!archive.entries[i].name.endsWith(".txd", Qt::CaseInsensitive))
                continue;
            const QString path = home.filePath(archive.entries[i].name);
            writeBytes(path, readEntryData(archive, i));
            for (int size : {128, 256}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 at %3").arg(archiveName, path).arg(size).toStdString());
                // Numbered by dictionary as well as size, so equal entry names in the two archives
                // cannot leave an older PNG to be checked by mistake.
                const QString png = home.filePath(QStringLiteral("thumb-%1-%2.png").arg(dictionaries).arg(size));
                expectThumbnailOfFirstTexture(thumbnail(path, png, size), path, png, size);
            }
            ++dictionaries;
        }
    }
    // Without this the test would pass when the archives held no dictionaries at all.
    EXPECT_GT(dictionaries, 1);
}

TEST_F(ThumbnailerTest, RealDictionariesGiveTheirFirstTextureBoxAveraged)
{
    const QStringList samples = QDir(QStringLiteral(KLVN_SAMPLES_DIR)).entryList({"*.txd"}, QDir::Files);
    if (samples.isEmpty())
        GTEST_SKIP() << samplesAbsent(QStringLiteral("*.txd"));
    for (const QString& name : samples) {
        const QString path = QStringLiteral(KLVN_SAMPLES_DIR "/") + name;
        SCOPED_TRACE(name.toStdString());
        const QString png = home.filePath(name + ".png");
        expectThumbnailOfFirstTexture(thumbnail(path, png, 256), path, png, 256);
    }
}

TEST_F(ThumbnailerTest, WritesIntoTheOutputFileItIsGiven)
{
    // A thumbnail service creates the output itself and reads it back through its own handle:
    // the PNG must arrive in that very file, over what it held before.
    const QString good = home.filePath("good.txd");
    writeDictionary(good);
    QFile held(home.filePath("tumbler-XXXXXX.png"));
    ASSERT_TRUE(held.open(QIODevice::ReadWrite));
    // Old content far longer than a small thumbnail: if the file were overwritten but not
    // truncated, a tail of x would remain after the PNG. The flush puts it on disk before the
    // thumbnailer runs.
    held.write(QByteArray(100000, 'x'));
    held.flush();

    const ThumbnailerRun run = thumbnail(good, held.fileName(), 32);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // Reads through the handle opened earlier. Had the output been replaced by a new file under
    // the same name, this handle would still show the old x bytes.
    ASSERT_TRUE(held.seek(0));
    const QByteArray written = held.readAll();
    EXPECT_TRUE(written.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_FALSE(written.contains("xxxx"));
    EXPECT_FALSE(QImage::fromData(written, "PNG").isNull());
}

// A box twice as tall (z) as it is wide and deep, as one closed mesh.
DffClump tallBoxClump()
{
    DffClump clump = dffStaticClump();
    DffGeometry& box = clump.geometries[0];
    box.positions.clear();
    // The bits of the corner number choose the coordinates: bit 0 is x, bit 1 is y, and bit 2 is
    // z, doubled. Corner 5 (binary 101) is (1, 0, 2).
    for (int corner = 0; corner < 8; ++corner)
        box.positions.append(QVector3D(corner & 1, (corner >> 1) & 1, 2 * ((corner >> 2) & 1)));
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    box.triangles.clear();
    // Each face lists its corners in order around the edge and is split along the diagonal from
    // the first to the third: {0, 1, 3, 2} becomes 0-1-3 and 0-3-2. Six faces give twelve
    // triangles.
    for (const auto& f : faces) {
        box.triangles.append({std::uint16_t(f[0]), std::uint16_t(f[1]), std::uint16_t(f[2]), 0});
        box.triangles.append({std::uint16_t(f[0]), std::uint16_t(f[2]), std::uint16_t(f[3]), 0});
    }
    return clump;
}

TEST_F(ThumbnailerTest, ModelIsDrawnCroppedToItselfAndFittedToTheSize)
{
    const QString model = home.filePath("box.dff");
    writeBytes(model, dffClump(tallBoxClump()));
    for (int size : {64, 200}) {
        SCOPED_TRACE(size);
        const QString png = home.filePath(QStringLiteral("box-%1.png").arg(size));
        const ThumbnailerRun run = thumbnail(model, png, size);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
        const QImage image = QImage(png, "PNG").convertToFormat(QImage::Format_ARGB32);
        // Taller than wide, the longer side is the size asked for.
        ASSERT_EQ(image.height(), size);
        EXPECT_LT(image.width(), size);
        // A loose lower bound, so the test does not depend on the exact viewing angle: at size 64
        // the width may be 17 to 63. It still catches a picture squeezed to a sliver.
        EXPECT_GT(image.width(), size / 4);
        // Transparent around the box, opaque in its middle, and cut to it: every border row
        // and column touches the drawing.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
        // True when at least one pixel in the row is not fully transparent; edge pixels may be
        // only partly covered, so any alpha above 0 counts.
        const auto rowDrawn = [&](int y) {
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    return true;
            return false;
        };
        const auto columnDrawn = [&](int x) {
            for (int y = 0; y < image.height(); ++y)
                if (qAlpha(image.pixel(x, y)) > 0)
                    return true;
            return false;
        };
        EXPECT_TRUE(rowDrawn(0) && rowDrawn(image.height() - 1));
        EXPECT_TRUE(columnDrawn(0) && columnDrawn(image.width() - 1));
    }
}

TEST_F(ThumbnailerTest, ModelIsTexturedFromTheDictionaryBesideIt)
{
    // The box's material names texture "first"; beside it lies a dictionary whose "first" is red.
    DffClump clump = tallBoxClump();
    DffGeometry& box = clump.geometries[0];
    box.flags |= 0x04; // textured: one UV set
    box.materials[0].texture = "first";
    QList<QVector2D> uvs;
    // Any UVs would do here, since the dictionary's texture holds a single red value.
    for (const QVector3D& p : box.positions)
        uvs.append(QVector2D(p.x(), p.y() + p.z() / 2));
    box.uvs = {uvs};
    const QString folder = home.filePath("textured");
    QDir().mkpath(folder);
    writeBytes(folder + "/box.dff", dffClump(clump));
    const QString png = home.filePath("textured.png");

    // Renders the same model to the same PNG each time, so only the dictionary beside it differs
    // between calls. It uses EXPECT because ASSERT cannot be used in a lambda that returns a
    // value.
    const auto centre = [&] {
        const ThumbnailerRun run = thumbnail(folder + "/box.dff", png, 64);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        const QImage image(png, "PNG");
        return image.pixel(image.width() / 2, image.height() / 2);
    };
    const QRgb untextured = centre();
    // Establishes that the bare model is not reddish by itself; otherwise the red found below
    // would prove nothing about the texture.
    EXPECT_GT(qBlue(untextured), qRed(untextured));

    PlainTexture red;
    red.pixels = {0xFFFF0000u};
    // The upper-case suffix also checks that the dictionary is found when its case differs from
    // the usual .txd, which matters on a case-sensitive file system.
    writeDictionary(folder + "/box.TXD", red);
    const QRgb textured = centre();
    // Lighting may darken the texture, so the test asks for a clear margin of red over the other
    // channels and not for pure red.
    EXPECT_GT(qRed(textured), qGreen(textured) + 60);
    EXPECT_GT(qRed(textured), qBlue(textured) + 60);

    // A dictionary that does not read leaves the model untextured, with a thumbnail all the same.
    writeBytes(folder + "/box.TXD", "not a dictionary");
    EXPECT_EQ(centre(), untextured);
}

TEST_F(ThumbnailerTest, RealModelsGiveAFittedThumbnail)
{
    const QStringList samples = QDir(QStringLiteral(KLVN_SAMPLES_DIR)).entryList({"*.dff"}, QDir::Files);
    if (samples.isEmpty())
        GTEST_SKIP() << "no sample models in " KLVN_SAMPLES_DIR;
    for (const QString& name : samples) {
        SCOPED_TRACE(name.toStdString());
        const QString png = home.filePath(name + ".png");
        const ThumbnailerRun run = thumbnail(QStringLiteral(KLVN_SAMPLES_DIR "/") + name, png, 256);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        const QImage image(png, "PNG");
        // There is no independent drawing to compare real models with, so only the fit and the
        // empty corner are checked.
        EXPECT_EQ(std::max(image.width(), image.height()), 256);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    }
}

TEST_F(ThumbnailerTest, UnreadableModelGetsNoThumbnailAndOneLine)
{
    DffClump empty = dffStaticClump();
    empty.geometries.clear();
    empty.atomics.clear();
    const QByteArray box = dffClump(tallBoxClump());
    // Three ways to fail: a file cut off partway, a complete clump without geometries or atomics,
    // and one that ends after its first four bytes.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"truncated.dff", box.left(60)},
        {"nothing-to-draw.dff", dffClump(empty)},
        {"clump-id-only.dff", box.left(4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.filePath(c.name);
        writeBytes(path, c.bytes);
        const QString png = home.filePath(QString(c.name) + ".png");
        const ThumbnailerRun run = thumbnail(path, png, 128);
        // Exactly 1, so a crash or timeout, which thumbnail() reports as -1, does not pass for a
        // proper refusal.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.startsWith("klvn-thumbnailer: No thumbnail for " + QFile::encodeName(path)))
            << run.errors.toStdString();
        EXPECT_FALSE(QFile::exists(png));
    }
}

TEST_F(ThumbnailerTest, EveryFailureExitsNonZeroWithOneLine)
{
    const QString notTxd = home.filePath("not.txd");
    writeBytes(notTxd, "plain text, not a dictionary");
    const QString png = home.filePath("out.png");

    // A file that is not a dictionary, a path that does not exist and a directory. They share one
    // output path, which must still be absent after each.
    for (const QString& input : {notTxd, home.filePath("absent.txd"), home.path()}) {
        SCOPED_TRACE(input.toStdString());
        const ThumbnailerRun run = thumbnail(input, png, 128);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
        EXPECT_FALSE(QFile::exists(png));
    }

    // A good dictionary, but an output that cannot be written.
    const QString good = home.filePath("good.txd");
    writeDictionary(good);
    // Shows that the dictionary itself is fine, so the failures that follow come from their
    // outputs.
    ASSERT_EQ(thumbnail(good, png, 16).exitCode, 0);
    const ThumbnailerRun run = thumbnail(good, home.filePath("no/such/folder/out.png"), 128);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();

    // An output that is not a regular file is left alone, and the call does not block on a pipe.
    const QString pipe = home.filePath("pipe.png");
    // Opening a pipe for writing normally blocks until someone reads from it, and nobody does
    // here. A blocked run would end at the time limit with no error line, which the line count
    // below detects.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& output : {pipe, home.path()}) {
        SCOPED_TRACE(output.toStdString());
        const ThumbnailerRun refused = thumbnail(good, output, 16);
        EXPECT_NE(refused.exitCode, 0);
        EXPECT_EQ(refused.errors.count('\n'), 1) << refused.errors.toStdString();
        // The refused output must not be deleted in the clean-up after the failure either.
        EXPECT_TRUE(QFileInfo(output).exists());
    }

    QProcess usage;
    // Only the program's path comes from the entry; the arguments are given by hand to pass a size
    // of 0.
    usage.start(execArguments(exec, {}).first(), {"-s", "0", notTxd, png});
    ASSERT_TRUE(usage.waitForFinished(30000));
    EXPECT_NE(usage.exitCode(), 0);
    EXPECT_EQ(usage.readAllStandardError().count('\n'), 1);
}

} // namespace
