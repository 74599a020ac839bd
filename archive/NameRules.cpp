/*
 * Turns names into usable file names and checks names typed by users. The checks build on the
 * sanitiser: a name is valid only if sanitising leaves it unchanged.
 */
#include "archive/NameRules.h"

#include "animations/PackageNames.h"
#include "renderware/BlockList.h"
#include "renderware/Require.h"
#include "textures/TextureNativeLayout.h"

#include <QFileInfo>
#include <QRegularExpression>

QString unusedFilePath(const QString& folder, const QString& fileName)
{
    QString path = folder + QLatin1Char('/') + fileName;
    // The number goes in front, which keeps the extension: with "a.txd" taken, "2_a.txd" is tried
    // next.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + QLatin1Char('/') + QString::number(n) + QLatin1Char('_') + fileName;
    return path;
}

QString sanitiseFileName(const QString& name)
{
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    QString result = name;
    // Each forbidden character becomes one underscore, so "a/b:c" turns into "a_b_c" and the
    // length stays the same.
    result.replace(forbidden, QStringLiteral("_"));
    if (result.isEmpty() || result == QLatin1String(".") || result == QLatin1String(".."))
        return QStringLiteral("asset");
    return result;
}

void validateName(const QString& name, int longest)
{
    // An empty name fails because sanitising makes it "asset". The last test enforces ASCII: "é"
    // is one byte in Latin-1 but two in UTF-8.
    const bool valid = sanitiseFileName(name) == name && name.size() <= longest && name.trimmed() == name
                       && name.toLatin1() == name.toUtf8();
    require(valid, QStringLiteral("Use 1 to %1 ASCII characters without path separators.").arg(longest));
}

void validateBlockName(const BlockList& package, const QString& name, int index)
{
    validateName(name, package.isDictionary() ? NativeNameLongest : ClipNameLongest);
    // The block at index is skipped, so it may keep its name or change only its letter case.
    for (int other = 0; other < package.blocks.size(); ++other)
        require(other == index || package.blocks[other].name.compare(name, Qt::CaseInsensitive) != 0,
                QStringLiteral("This name already exists."));
}
