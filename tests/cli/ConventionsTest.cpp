/*
 * Runs the built kelvane program as a child process and checks the conventions its commands share:
 * help text, exit status, which stream a message goes to, names printed untouched, and progress on
 * a terminal. Tests work in a fresh CliFolder, so none depends on another. Most runs go through
 * runCli, whose pipes are not terminals; stderrOnTerminal forks the program onto a pseudo-terminal
 * for the one check that needs progress output. Status 2 stands for a wrong call and 1 for a call
 * that was understood but failed.
 */
#include "tests/cli/CliTesting.h"

#include "support/DffFixtures.h"
#include "support/IfpFixtures.h"
#include "support/TxdFixtures.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Each item serves twice: split at the space it gives the arguments to run, and whole it is the
// text looked for in the help. A command not listed here goes unchecked.
const QStringList Commands = {"img list", "img extract", "img add", "img remove", "img new", "img convert", "dff info", "dff obj", "transfer",
                              "txd list", "txd export", "txd convert", "txd build", "ifp list", "ifp convert"};

TEST(CliHelp, ListsEveryCommandAndEachExplainsItself)
{
    CliFolder folder;
    const CliRun overview = folder.run({"--help"});
    EXPECT_EQ(overview.status, 0);
    for (const QString& command : Commands) {
        // The spaces on both sides keep a longer word from passing: "  dff obj " is not found in "
        // dff objects ".
        EXPECT_TRUE(overview.out.contains("  " + command + " ")) << command.toStdString();
        const CliRun help = folder.run(command.split(' ') + QStringList{"--help"});
        EXPECT_EQ(help.status, 0) << command.toStdString();
        EXPECT_TRUE(help.out.startsWith("Usage: kelvane " + command + " ")) << help.out.toStdString();
    }
    // Every command with --json spells out its document's keys.
    for (const QString& command : {QString("img list"), QString("txd list"), QString("ifp list"), QString("dff info")}) {
        const QString help = folder.run(command.split(' ') + QStringList{"--help"}).out;
        EXPECT_TRUE(help.contains("--json  one JSON document: {")) << help.toStdString();
    }
}

TEST(CliUsage, WrongCallsExitWithTwoAndTouchNothing)
{
    CliFolder folder;
    const auto before = snapshot(folder.path);
    // The rows cover missing, unknown, surplus and conflicting words. No a.png is ever created, so
    // status 2 in the build rows means the bad --format or --jobs value is reported ahead of the
    // absent input, which would be a failure with status 1.
    const QList<QStringList> calls = {
        {},
        {"zip", "list"},
        {"img"},
        {"img", "shuffle", "demo.img"},
        {"img", "list"},
        {"img", "list", "demo.img", "demo-sa.img"},
        {"img", "list", "demo.img", "--bogus"},
        {"img", "extract", "demo.img"},
        {"img", "extract", "demo.img", "-o"},
        {"img", "convert", "demo.img", "--to", "gta3", "-o", "x.img"},
        {"img", "new", "x.img", "demo.dir"},
        {"txd", "convert", "demo.img:textures.txd", "--to", "sa"},
        {"txd", "convert", "demo.img:textures.txd", "--to", "sa", "--in-place", "-o", "out"},
        {"txd", "build", "-o", "x.txd", "--game", "vc", "--format", "dxt2", "a.png"},
        {"txd", "build", "-o", "x.txd", "--game", "vc", "--jobs", "0", "a.png"},
        {"ifp", "list", "--json", "--json", "demo.img:demo_ped.ifp"},
    };
    for (const QStringList& call : calls) {
        const CliRun run = folder.run(call);
        EXPECT_EQ(run.status, 2) << call.join(' ').toStdString() << "\n" << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("kelvane")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << call.join(' ').toStdString();
    }
    // One comparison covers the whole list, since the calls share a folder and anything written by
    // an earlier call would still be there.
    EXPECT_EQ(snapshot(folder.path), before);
}

TEST(CliFailures, NameTheFileAndExitWithOne)
{
    CliFolder folder;
    writeFile(folder.file("notes.txd"), "not a dictionary");
    const auto before = snapshot(folder.path);
    // Messages are compared as prefixes: one ending in \n fixes the whole first line, while
    // "Cannot open " leaves the rest of its line free. In the last row readme.txt does exist, so
    // the snapshot also shows that a good name is not extracted when another one is missing.
    const struct {
        QStringList call;
        QString message;
    } cases[] = {
        {{"txd", "list", "missing.txd"}, "missing.txd: Cannot read missing.txd\n"},
        {{"img", "list", "missing.img"}, "missing.img: Cannot open "},
        {{"txd", "list", "demo.img:nothing.txd"}, "demo.img: No entry named nothing.txd\n"},
        {{"txd", "list", "notes.txd"}, "notes.txd: Unexpected RenderWare chunk\n"},
        {{"txd", "list", "demo.img:demo_ped.ifp"}, "demo.img:demo_ped.ifp: Select a PC TXD\n"},
        {{"ifp", "list", "demo.img:textures.txd"}, "demo.img:textures.txd: Choose an IFP\n"},
        {{"img", "extract", "demo.img", "readme.txt", "nothing.dat", "-o", "."},
         "demo.img: No entry named nothing.dat\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = folder.run(c.call);
        EXPECT_EQ(run.status, 1) << c.call.join(' ').toStdString();
        EXPECT_TRUE(run.err.startsWith(c.message)) << run.err.toStdString();
    }
    EXPECT_EQ(snapshot(folder.path), before);
}

// File, entry, texture, clip and package names are the user's text: a "%1" in one is printed
// as it stands, never filled with the line's next field.
TEST(CliListings, PrintNamesHoldingPlaceholdersAsGiven)
{
    CliFolder folder;
    NativeFields texture;
    texture.name = "t%1";
    writeFile(folder.file("a%1.txd"), dictionaryChunk({textureNativeChunk(texture)}));
    writeFile(folder.file("p%2.ifp"), anpkFile("pk%1", {{"c%1", dganBody({AnpkObject{.keys = {AnpkKey{}}}})}}));
    writeFile(folder.file("e%2.dat"), "entry");
    DffClump model = dffBoneChainClump(false);
    model.frames[1].name = "b%1";
    writeFile(folder.file("m%1.dff"), dffClump(model));

    // Rows run in order on one folder: "img new" makes the x%1.img that the next four use, and the
    // removal brings it back to the one entry the conversion reports. With chained QString::arg
    // calls, "%1: added %2" given x%1.img becomes "x%1.img: added %2", and the next value 1 would
    // then land in the name as "x1.img".
    const struct {
        QStringList call;
        QStringList lineStarts; // each starts one line of the output
    } cases[] = {
        {{"img", "new", "x%1.img", "--game", "sa", "e%2.dat"}, {"x%1.img: San Andreas IMG v2 with 1 entry"}},
        {{"img", "list", "x%1.img"}, {"x%1.img: San Andreas IMG v2, 1 entry", "e%2.dat "}},
        {{"img", "add", "x%1.img", "a%1.txd"}, {"x%1.img: added 1, replaced 0"}},
        {{"img", "remove", "x%1.img", "a%1.txd"}, {"x%1.img: removed 1 entry"}},
        {{"img", "convert", "x%1.img", "--to", "vc", "-o", "y%1.img"}, {"y%1.img: Vice City IMG + DIR with 1 entry"}},
        {{"txd", "list", "a%1.txd"}, {"a%1.txd: Vice City dictionary, 1 texture", "t%1 "}},
        {{"ifp", "list", "p%2.ifp"}, {"p%2.ifp: ANPK package pk%1, 1 clip", "c%1 "}},
        {{"ifp", "convert", "p%2.ifp", "-o", "q%1.ifp"}, {"q%1.ifp: ANPK package pk%1, 1 clip"}},
        {{"dff", "info", "m%1.dff"}, {"m%1.dff: 1 variant, SA / RW 3.6", "  bone  0 b%1 "}},
        {{"dff", "obj", "m%1.dff", "-o", "n%1.obj"}, {"n%1.obj: 1 mesh"}},
    };
    for (const auto& c : cases) {
        const CliRun run = folder.run(c.call);
        // Stops at the first failure because later rows may need the file this one made.
        ASSERT_EQ(run.status, 0) << c.call.join(' ').toStdString() << "\n" << run.err.toStdString();
        const QStringList lines = run.out.split('\n');
        for (const QString& start : c.lineStarts)
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(start); }))
                << start.toStdString() << " in\n" << run.out.toStdString();
    }
}

// Runs kelvane in folder with stderr on a terminal (a pseudo-terminal this test reads) and
// stdout thrown away; what it wrote to the terminal.
QString stderrOnTerminal(const QString& folder, const QStringList& arguments)
{
    std::vector<std::string> words = {KLVN_CLI_PROGRAM};
    for (const QString& argument : arguments)
        words.push_back(argument.toStdString());
    std::vector<char*> argv;
    // Pointers are taken only once words is complete, as a growing vector moves its strings and
    // would leave them dangling. Building all this ahead of the fork also spares the child any
    // allocation.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string where = folder.toStdString();
    int terminal = -1;
    // The child starts with stdin, stdout and stderr on the new terminal, so only stdout has to be
    // redirected.
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        // Only calls that are safe between fork and exec.
        const int null = ::open("/dev/null", O_WRONLY);
        // The folder changes before the exec, so a relative KLVN_CLI_PROGRAM would be looked up
        // inside the test folder.
        if (::chdir(where.c_str()) != 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0)
            _exit(127);
        ::execv(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0)
        return {};
    QByteArray written;
    char buffer[4096];
    // Reading ends at 0 or at the error Linux reports once the child's side is closed. It has to
    // come before waitpid, or a child blocked on a full terminal buffer would never exit.
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;)
        written.append(buffer, n);
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << written.toStdString();
    return QString::fromUtf8(written);
}

TEST(CliProgress, ASaveShowsEachOfItsStepsOnATerminal)
{
    CliFolder folder;
    writeFile(folder.file("note.bin"), "note");
    const QString line = stderrOnTerminal(folder.path, {"img", "add", "demo.img", "note.bin"});
    // Each counted step ends its own line at its total; the swap is not counted.
    for (const char* step : {"Writing entries", "Verifying"}) {
        // The back reference demands that the amount done equals the total: "2.93 KiB/2.93 KiB"
        // matches, "1.00 KiB/2.93 KiB" does not. A terminal turns \n into \r\n, hence the optional
        // \r.
        const QRegularExpression done(QString("Saving demo\\.img… %1 (\\S+ \\S+)/\\1\\s*\\r?\\n").arg(step));
        EXPECT_TRUE(done.match(line).hasMatch()) << step << " in\n" << line.toStdString();
    }
    EXPECT_TRUE(line.contains("Saving demo.img… Replacing the archive")) << line.toStdString();
    // A missing text would give index -1 and could pass as earliest, so the order counts only
    // together with the matches above.
    EXPECT_LT(line.indexOf("Writing entries"), line.indexOf("Verifying"));
    EXPECT_LT(line.indexOf("Verifying"), line.indexOf("Replacing the archive"));
}

TEST(CliProgress, StaysOffWhenStderrIsNotATerminal)
{
    CliFolder folder;
    const CliRun run = folder.run({"img", "extract", "demo.img", "-o", "out"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

} // namespace
