/*
 * Runs the txd list, export, convert and build commands in a scratch CliFolder and checks their
 * output against the texture library, libsquish and the source pictures. Expected dictionaries
 * come from entryPackage or from splitting a written file, and their blocks are matched with the
 * output by position. The build tests draw their own pictures, so the decoded pixels can be
 * compared with a known source. Failing runs are checked by comparing folder snapshots, since a
 * refused batch may leave nothing behind. Runs with several jobs must give the same bytes as runs
 * with one.
 */
#include "tests/cli/CliTesting.h"

#include "archive/Package.h"
#include "textures/DictionaryGame.h"
#include "textures/TextureConversion.h"
#include "textures/TextureImage.h"
#include "textures/TextureNative.h"
#include "support/TxdFixtures.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <squish.h>

#include <cmath>

namespace {

// Gives the entry's blocks in their stored order, one for each texture of a dictionary. The tests
// depend on that order when they index blocks beside the command's output.
BlockList entryPackage(const QString& archivePath, const QString& name)
{
    const ImgArchive archive = readImgArchive(archivePath);
    return splitPackage(readEntryData(archive, entryIndex(archive, name)));
}

TEST(CliTxdList, JsonDescribesEveryTextureAndNamesTheUnreadable)
{
    CliFolder folder;
    CliRun run = folder.run({"txd", "list", "demo.img:textures.txd", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(document["file"].toString(), "demo.img:textures.txd");
    EXPECT_EQ(document["game"].toString(), "vc");
    const BlockList package = entryPackage(folder.vc, "textures.txd");
    const QJsonArray textures = document["textures"].toArray();
    // The loop below indexes the JSON and the package together, so a texture that was dropped or
    // added must stop the test here.
    ASSERT_EQ(textures.size(), package.blocks.size());
    // Collected by name so that the format checks do not depend on where a texture stands in the
    // dictionary.
    QMap<QString, QString> formats;
    for (qsizetype i = 0; i < textures.size(); ++i) {
        const TextureNativeInfo info = inspectTextureNative(package.blocks[i].data);
        EXPECT_EQ(textures[i]["name"].toString(), package.blocks[i].name);
        EXPECT_EQ(textures[i]["width"].toInt(), info.width);
        EXPECT_EQ(textures[i]["height"].toInt(), info.height);
        EXPECT_EQ(textures[i]["levels"].toInt(), info.levelCount);
        EXPECT_EQ(textures[i]["alpha"].toBool(), info.hasAlpha);
        // This dictionary holds platform 8 natives; a conversion to San Andreas, tested further
        // down, gives platform 9.
        EXPECT_EQ(textures[i]["platform"].toInt(), 8);
        formats.insert(textures[i]["name"].toString(), textures[i]["format"].toString());
    }
    EXPECT_EQ(formats["dxt1"], "DXT1");
    EXPECT_EQ(formats["dxt5"], "DXT5");
    EXPECT_EQ(formats["palette8"], "PAL8");
    EXPECT_EQ(formats["palette4_padded"], "PAL4");
    EXPECT_EQ(formats["c565"], "565");
    EXPECT_EQ(formats["c888"], "888");
    EXPECT_EQ(formats["lum8_packed"], "LUM8");

    run = folder.run({"txd", "list", "demo-sa.img:textures.txd", "--json"});
    EXPECT_EQ(QJsonDocument::fromJson(run.out.toUtf8())["game"].toString(), "sa");

    // The 24-bit texture shows in the window but fails inspection: listed with its message.
    run = folder.run({"txd", "list", "demo.img:rgb24.txd", "--json"});
    // One unreadable texture does not fail the listing: the status stays 0 and the message takes
    // its place in that texture's own object.
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject first = QJsonDocument::fromJson(run.out.toUtf8())["textures"].toArray().first().toObject();
    EXPECT_EQ(first["error"].toString(), "Unsupported pixel depth");
}

TEST(CliTxdExport, WritesTheWindowsDecodingOfEveryTextureAsPng)
{
    CliFolder folder;
    const CliRun run = folder.run({"txd", "export", "demo-sa.img:textures.txd", "-o", "png"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const BlockList package = entryPackage(folder.sa, "textures.txd");
    // With as many files as blocks, no texture was left out and no two were written to one name.
    ASSERT_EQ(QDir(folder.file("png")).entryList(QDir::Files).size(), package.blocks.size());
    for (const AssetBlock& block : package.blocks) {
        const QImage png(folder.file("png/" + block.name + ".png"));
        // QImage equality also compares the pixel format, and a PNG may load in another one, so it
        // is converted first.
        EXPECT_EQ(png.convertToFormat(QImage::Format_ARGB32), textureToImage(block.data)) << block.name.toStdString();
    }
}

TEST(CliTxdExport, WritesNothingForAnUndecodableTextureAndTakesBackItsFilesWhenOneCannotBeWritten)
{
    CliFolder folder;
    const BlockList textures = entryPackage(folder.sa, "textures.txd");
    // blocks[1] is the one that cannot be written later on. Three textures or more put at least
    // one on each side of it, so files before and after it are at stake.
    ASSERT_GE(textures.blocks.size(), 3);
    // The middle texture made a cube map: the whole export is refused before any file.
    NativeFields cube;
    cube.platform = 9;
    cube.name = "cube";
    cube.alphaOrFormat = 21;
    cube.compressionOrFlags = 0x02;
    // The bad texture stands between two good ones. An export that wrote as it decoded would
    // already have saved the first when it met the second.
    QList<QByteArray> natives = {textures.blocks[0].data, textureNativeChunk(cube), textures.blocks[1].data};
    writeFile(folder.file("bad.txd"), dictionaryChunk(natives));
    CliRun run = folder.run({"txd", "export", "bad.txd", "-o", "png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("bad.txd: cube — Unsupported cube map")) << run.err.toStdString();
    // Not even the output folder may be made, because the refusal comes before any writing.
    EXPECT_FALSE(QFileInfo::exists(folder.file("png")));

    // A target that cannot be written (a link into a missing folder) fails only when written,
    // after the others may be: those go again.
    const ImgArchive sa = readImgArchive(folder.sa);
    writeFile(folder.file("good.txd"), readEntryData(sa, entryIndex(sa, "textures.txd")));
    ASSERT_TRUE(QDir().mkpath(folder.file("png")));
    // The link's name is the very file that blocks[1] would be exported to, and its target lies in
    // a folder that does not exist.
    ASSERT_TRUE(QFile::link(folder.file("missing/target.png"), folder.file("png/" + textures.blocks[1].name + ".png")));
    const auto before = snapshot(folder.file("png"));
    // With one job the failure comes at a fixed place in the order. With four, other textures may
    // be finished or still under way when it comes, and the folder must end up the same.
    for (const char* jobs : {"1", "4"}) {
        run = folder.run({"txd", "export", "good.txd", "-o", "png", "--force", "--jobs", jobs});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(textures.blocks[1].name + ".png")) << run.err.toStdString();
        EXPECT_EQ(snapshot(folder.file("png")), before);
    }
}

TEST(CliTxdConvert, ParallelRunsWriteWhatASerialRunWrites)
{
    CliFolder folder;
    // The order matters: both entries are called textures.txd, and the later one gets the 2_
    // prefix.
    const QStringList inputs = {"demo.img:textures.txd", "demo-sa.img:textures.txd"};
    CliRun run = folder.run(QStringList{"txd", "convert"} + inputs + QStringList{"--to", "vc", "-o", "serial", "-j", "1"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Two inputs of one name: the second is written as 2_ like the window's Extract.
    const QByteArray fromVc = fileBytes(folder.file("serial/textures.txd"));
    // A dictionary already in the target's form is also expected to equal the result of
    // convertDictionary, not merely its input.
    EXPECT_EQ(fromVc, serialisePackage(convertDictionary(entryPackage(folder.vc, "textures.txd"), TargetPlatform::ViceCity)));
    EXPECT_EQ(fileBytes(folder.file("serial/2_textures.txd")),
              serialisePackage(convertDictionary(entryPackage(folder.sa, "textures.txd"), TargetPlatform::ViceCity)));

    run = folder.run(QStringList{"txd", "convert"} + inputs + QStringList{"--to", "vc", "-o", "parallel", "--jobs", "4"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Snapshots cover the whole folder, so an extra file, a missing one or a 2_ prefix given to
    // the other input would show.
    EXPECT_EQ(snapshot(folder.file("parallel")), snapshot(folder.file("serial")));
}

TEST(CliTxdConvert, InPlaceRewritesArchiveEntriesThroughTheStagedSave)
{
    CliFolder folder;
    const ImgArchive before = readImgArchive(folder.vc);
    const CliRun run = folder.run({"txd", "convert", "demo.img:textures.txd", "--to", "sa", "--in-place"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const ImgArchive after = readImgArchive(folder.vc);
    // The entry count must not change, since the loop compares the two archives index by index.
    ASSERT_EQ(after.entries.size(), before.entries.size());
    for (qsizetype i = 0; i < before.entries.size(); ++i) {
        // The converted entry is the one that may differ; the others must keep their bytes through
        // the rewrite of the archive.
        if (before.entries[i].name != "textures.txd")
            EXPECT_EQ(readEntryData(after, i), readEntryData(before, i));
    }
    const BlockList converted = entryPackage(folder.vc, "textures.txd");
    EXPECT_TRUE(isSanAndreasDictionary(converted));
    // The dictionary as a whole can look like a San Andreas one while a single native was passed
    // over, so each block is checked as well.
    for (const AssetBlock& block : converted.blocks)
        EXPECT_EQ(inspectTextureNative(block.data).platform, 9u) << block.name.toStdString();
}

TEST(CliTxdConvert, OneBadDictionaryWritesNothing)
{
    CliFolder folder;
    // An animation package under a dictionary's name.
    const ImgArchive demo = readImgArchive(folder.vc);
    // Copies the package out of the archive as a loose file, so the wrong content sits behind a
    // name that looks right.
    for (qsizetype i = 0; i < demo.entries.size(); ++i)
        if (demo.entries[i].name == "demo_ped.ifp")
            writeFile(folder.file("loose.txd"), readEntryData(demo, i));
    const auto before = snapshot(folder.path);
    // The good dictionary is named first. It converts without trouble, yet must not be written
    // once the second fails.
    CliRun run = folder.run({"txd", "convert", "demo.img:textures.txd", "demo.img:rgb24.txd", "--to", "sa", "-o", "out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith("demo.img:rgb24.txd: ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(" — Unsupported pixel depth")) << run.err.toStdString();

    // The same pair in place: here a partial result would change demo.img itself, which the
    // snapshot at the end would show.
    run = folder.run({"txd", "convert", "demo.img:textures.txd", "demo.img:rgb24.txd", "--to", "sa", "--in-place"});
    EXPECT_EQ(run.status, 1);
    run = folder.run({"txd", "convert", "loose.txd", "--to", "sa", "--in-place"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith("loose.txd: Select a PC TXD")) << run.err.toStdString();
    EXPECT_EQ(snapshot(folder.path), before);
    EXPECT_FALSE(QFileInfo::exists(folder.file("out")));
}

// Smooth pictures, so DXT's error stays small and the comparison with the source means something.
QImage testPicture(int w, int h, bool alpha)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // Red runs from 0 at the left to 255 at the right, and green likewise from top to bottom: at a
    // width of 64, x = 63 gives 63 * 255 / 63 = 255. The max keeps a picture one pixel wide or
    // high from dividing by zero. With alpha, the left column is fully transparent and each step
    // right adds 4.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), (x + y) * 2 % 256,
                                       alpha ? (x * 4) % 256 : 255));
    return image;
}

// Level 0's blocks decoded by libsquish itself (RGBA bytes).
QImage squishLevel0(const QByteArray& native)
{
    const TextureNativeInfo info = inspectTextureNative(native);
    const QByteArray& s = info.structBytes;
    // Only block-compressed natives belong here: any compression other than 1 or 3 is decoded as
    // DXT5.
    const int flags = info.compression == 1 ? squish::kDxt1 : info.compression == 3 ? squish::kDxt3 : squish::kDxt5;
    // libsquish writes red, green, blue, alpha byte by byte, which is this format's layout
    // whatever the machine's byte order. ARGB32 is needed only for the comparison afterwards.
    QImage rgba(info.width, info.height, QImage::Format_RGBA8888);
    // Level 0's blocks start 92 bytes into the struct's data. The row length is passed along so
    // that each decoded row lands on the image's own row.
    squish::DecompressImage(rgba.bits(), info.width, info.height, rgba.bytesPerLine(), s.constData() + 92, flags);
    return rgba.convertToFormat(QImage::Format_ARGB32);
}

// Returns the largest difference of any one channel, alpha included, and on request the mean over
// all channels. A single channel off by 8 in a 2 x 1 picture gives 8 and a mean of 8 / (2 * 1 * 4)
// = 1. The second picture must be at least as large as the first, and the first must not be empty
// when the mean is wanted.
int largestDifference(const QImage& a, const QImage& b, double* mean = nullptr)
{
    int largest = 0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)}) {
                largest = std::max(largest, std::abs(d));
                sum += std::abs(d);
            }
        }
    if (mean)
        *mean = sum / (a.width() * a.height() * 4.0);
    return largest;
}

TEST(CliTxdBuild, BuildConvertExportRoundTripMatchesTheSourceWithinDxtError)
{
    CliFolder folder;
    // One square picture with power-of-two sides, one with alpha, and one whose sides are not
    // multiples of four, so DXT's 4 x 4 blocks reach past its edge.
    const QList<std::tuple<QString, QImage>> sources = {
        {"opaque", testPicture(64, 64, false)}, {"faded", testPicture(40, 24, true)}, {"odd", testPicture(37, 21, false)}};
    QStringList files;
    for (const auto& [name, image] : sources) {
        ASSERT_TRUE(image.save(folder.file(name + ".png")));
        files.append(name + ".png");
    }
    CliRun run = folder.run(QStringList{"txd", "build", "-o", "vc.txd", "--game", "vc", "--mipmaps"} + files);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QByteArray built = fileBytes(folder.file("vc.txd"));

    // Converting both ways gives the built bytes back, and San Andreas built directly is the
    // conversion's result: the natives declare their layout as conversion does.
    ASSERT_EQ(folder.run({"txd", "convert", "vc.txd", "--to", "sa", "-o", "sa"}).status, 0);
    ASSERT_EQ(folder.run({"txd", "convert", "sa/vc.txd", "--to", "vc", "-o", "back"}).status, 0);
    EXPECT_EQ(fileBytes(folder.file("back/vc.txd")), built);
    ASSERT_EQ(folder.run(QStringList{"txd", "build", "-o", "sa.txd", "--game", "sa", "--mipmaps"} + files).status, 0);
    EXPECT_EQ(fileBytes(folder.file("sa.txd")), fileBytes(folder.file("sa/vc.txd")));

    // The export reads the dictionary that went through both conversions, so the pictures below
    // have made the whole round trip.
    ASSERT_EQ(folder.run({"txd", "export", "back/vc.txd", "-o", "png"}).status, 0);
    const BlockList dictionary = splitPackage(built);
    ASSERT_EQ(dictionary.blocks.size(), sources.size());
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const auto& [name, source] = sources[i];
        const AssetBlock& block = dictionary.blocks[i];
        EXPECT_EQ(block.name, name);
        const TextureNativeInfo info = inspectTextureNative(block.data);
        // No format was asked for, so the command chooses: DXT5 for the picture with alpha and
        // DXT1 for the opaque ones.
        EXPECT_EQ(info.compression, name == "faded" ? 5 : 1) << name.toStdString();
        // The chain goes down to 1 x 1, halving the longer side: 64 gives 6 + 1 = 7 levels, while
        // 40 and 37 give 5 + 1 = 6.
        EXPECT_EQ(info.levelCount, int(std::log2(std::max(source.width(), source.height()))) + 1);

        const QImage png = QImage(folder.file("png/" + name + ".png")).convertToFormat(QImage::Format_ARGB32);
        // Our decoder and libsquish's round the 5- and 6-bit endpoints differently by a step.
        EXPECT_LE(largestDifference(png, squishLevel0(block.data)), 3) << name.toStdString();
        double mean = 0;
        // This call also fills in the mean, so it has to come before the check on it. A single
        // channel may be well off at a steep spot, but the average must stay below 4.
        EXPECT_LE(largestDifference(png, source, &mean), 48) << name.toStdString();
        EXPECT_LT(mean, 4.0) << name.toStdString();
    }
}

TEST(CliTxdBuild, FormatsThreadsAndTheirSameResult)
{
    CliFolder folder;
    ASSERT_TRUE(testPicture(48, 32, true).save(folder.file("a.png")));
    ASSERT_TRUE(testPicture(16, 16, false).save(folder.file("b.bmp")));
    // Each format's expected compression number and pixel format for the picture with alpha.
    const struct {
        QString format;
        int compression;
        std::uint32_t pixelFormat;
    } cases[] = {{"dxt1", 1, 0x0100}, {"dxt3", 3, 0x0300}, {"dxt5", 5, 0x0300}, {"8888", 0, 0x0500}, {"888", 0, 0x0600}};
    for (const auto& c : cases) {
        const CliRun run = folder.run({"txd", "build", "-o", c.format + ".txd", "--game", "sa", "--format", c.format, "a.png", "b.bmp", "-j", "1"});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const BlockList list = splitPackage(fileBytes(folder.file(c.format + ".txd")));
        ASSERT_EQ(list.blocks.size(), 2);
        // Blocks follow the order of the arguments: a.png with alpha first, then the opaque b.bmp.
        const TextureNativeInfo alpha = inspectTextureNative(list.blocks[0].data);
        EXPECT_EQ(alpha.compression, c.compression) << c.format.toStdString();
        EXPECT_EQ(alpha.pixelFormat, c.pixelFormat) << c.format.toStdString();
        // DXT1 keeps its alpha flag too; 888 alone has no room for alpha.
        EXPECT_EQ(alpha.hasAlpha, c.format != "888") << c.format.toStdString();
        // Without --mipmaps a texture has its full-size level and no other.
        EXPECT_EQ(alpha.levelCount, 1);
        EXPECT_FALSE(inspectTextureNative(list.blocks[1].data).hasAlpha);
        // Uncompressed pixels are the image's, alpha dropped for 888.
        if (!c.compression) {
            QImage expected = testPicture(48, 32, true);
            if (c.format == "888")
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 48; ++x)
                        expected.setPixel(x, y, expected.pixel(x, y) | 0xFF000000u);
            EXPECT_EQ(textureToImage(list.blocks[0].data), expected);
        }
    }
    // Compared with the dxt1.txd that the loop above built with one job from the same pictures.
    const CliRun parallel = folder.run({"txd", "build", "-o", "par.txd", "--game", "sa", "--format", "dxt1", "a.png", "b.bmp", "-j", "2"});
    ASSERT_EQ(parallel.status, 0);
    EXPECT_EQ(fileBytes(folder.file("par.txd")), fileBytes(folder.file("dxt1.txd")));
}

TEST(CliTxdBuild, RefusesBadImagesAndNamesAndWritesNothing)
{
    CliFolder folder;
    ASSERT_TRUE(testPicture(8, 8, false).save(folder.file("a.png")));
    // The same name as a.png apart from case. The other extension keeps the two files apart on a
    // file system that ignores case.
    ASSERT_TRUE(testPicture(8, 8, false).save(folder.file("A.bmp")));
    // The name is 32 characters long without its extension, one more than the 31 allowed.
    ASSERT_TRUE(testPicture(8, 8, false).save(folder.file("a_texture_name_of_32_characters_.png")));
    // One pixel wider than the limit of 4096.
    ASSERT_TRUE(QImage(4097, 1, QImage::Format_ARGB32).save(folder.file("wide.png")));
    writeFile(folder.file("text.png"), "not an image");
    writeFile(folder.file("taken.txd"), "mine");
    const auto before = snapshot(folder.path);
    // Each message begins with the file at fault. Where a good a.png comes first, it is the second
    // file that has to be named.
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{"-o", "x.txd", "a.png", "A.bmp"}, "A.bmp: This name already exists."},
        {{"-o", "x.txd", "a_texture_name_of_32_characters_.png"},
         "a_texture_name_of_32_characters_.png: Use 1 to 31 ASCII characters without path separators."},
        {{"-o", "x.txd", "a.png", "text.png"}, "text.png: Choose a valid image up to 4096 x 4096"},
        {{"-o", "x.txd", "wide.png"}, "wide.png: Choose a valid image up to 4096 x 4096"},
        {{"-o", "taken.txd", "a.png"}, "taken.txd: Already exists"},
    };
    for (const auto& c : cases) {
        const CliRun run = folder.run(QStringList{"txd", "build", "--game", "vc"} + c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.startsWith(c.message)) << run.err.toStdString();
    }
    // Covers taken.txd, which must still hold its old content, as well as any x.txd left by a
    // refused build.
    EXPECT_EQ(snapshot(folder.path), before);
}

} // namespace
