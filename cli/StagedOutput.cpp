/*
 * Writes a set of files in two phases. write puts each one into a temporary folder under a number
 * and remembers its target; commit moves them all to their targets, keeping a list of finished
 * moves to undo on failure. The destructor clears the temporary folder, so a set that was not
 * committed goes with it.
 */
#include "cli/StagedOutput.h"

#include "archive/AssetFile.h"
#include "archive/MoveFile.h"
#include "cli/Console.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct Move {
    QString source;
    QString destination;
};

QString moveFailure(const Move& move, const std::error_code& error)
{
    return move.source + QStringLiteral(" → ") + move.destination + QStringLiteral("\n")
        + QString::fromLocal8Bit(error.message()) + QStringLiteral(" (") + QString::number(error.value())
        + QStringLiteral(")");
}

} // namespace

StagedOutput::StagedOutput(const QString& folder) : folder(folder)
{
    // Asked before mkpath, after which the folder exists either way.
    madeFolder = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder))
        failAbout(folder, QStringLiteral("Cannot create the folder"));
    staging = std::make_unique<QTemporaryDir>(QDir(folder).filePath(QStringLiteral(".KLVN-extract-XXXXXX")));
    if (!staging->isValid())
        failAbout(folder, QStringLiteral("Cannot create a staging folder\n") + staging->errorString());
}

StagedOutput::~StagedOutput()
{
    // The staging folder lies inside the output folder, so it must go first or rmdir would find
    // that folder non-empty.
    staging.reset();
    if (madeFolder)
        QDir().rmdir(folder); // only when empty: after a failure
}

void StagedOutput::write(const QString& target, const QByteArray& bytes)
{
    const QString staged = staging->filePath(QString::number(files.size()));
    concerning(target, [&] { writeAssetFile(staged, bytes); });
    files.append({staged, target});
}

void StagedOutput::commit()
{
    // Each file replaced is first moved into the staging folder, so every step can be undone.
    QList<Move> done;
    const auto run = [&](const Move& move) {
        if (const std::error_code error = moveFile(move.source, move.destination)) {
            QString message = QStringLiteral("Cannot move the files into place\n") + moveFailure(move, error);
            bool undone = true;
            // Backwards, so that a new file leaves its target before the old one set aside returns
            // there.
            for (qsizetype i = done.size() - 1; i >= 0; --i)
                if (moveFile(done[i].destination, done[i].source))
                    undone = false;
            if (!undone) {
                // The staging folder may now hold the only copy of a replaced file.
                staging->setAutoRemove(false);
                message += QStringLiteral("\nNot every file could be put back. Keep the files in ") + staging->path();
            }
            failAbout(folder, message);
        }
        done.append(move);
    };
    for (qsizetype i = 0; i < files.size(); ++i) {
        const Move in{files[i].staged, files[i].target};
        // Most targets are new; a file there (allowed by --force) is set aside first.
        if (moveFile(in.source, in.destination)) {
            // A first failure is not reported yet: with any old file out of the way, run tries
            // again and reports what still fails.
            if (QFileInfo(in.destination).isFile())
                run({in.destination, staging->filePath(QStringLiteral("replaced-") + QString::number(i))});
            run(in);
        } else {
            done.append(in);
        }
    }
    madeFolder = false;
}
