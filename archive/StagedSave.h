#pragma once

#include "archive/ImgArchive.h"
#include "renderware/Progress.h"

#include <QString>

// Saves the archive to target (its own path when empty) without ever writing into the
// files there: writes a complete archive into a staging folder beside the target, reads it
// back and compares every entry, swaps the files in by renames (undone in reverse order if
// one fails) and reloads the archive from the target. On failure the archive is unchanged.
// Reports "Writing entries" and "Verifying" in bytes, during which it may be cancelled (the
// staging folder goes, nothing else has changed), then "Replacing the archive", which runs
// to its end.
void saveArchiveStaged(ImgArchive& archive, const QString& target = {}, Progress& progress = noProgress());

inline const QString VerifyingStep = QStringLiteral("Verifying");
inline const QString ReplacingStep = QStringLiteral("Replacing the archive");

// The file a save to path replaces: the file a link points at, so the link stays a link.
QString saveTargetOf(const QString& path);

// The lock file beside target that a save holds while it runs; a second save waits for it
// briefly, then refuses.
QString saveLockPath(const QString& target);

// The file in a staging folder that names the archive it saves to (its file name, UTF-8).
inline const QString StagingTargetFile = QStringLiteral(".target");
