/*
 * Splits an input into blocks and insists on the expected kind of package, animation or
 * dictionary.
 */
#include "cli/PackageInput.h"

#include "archive/Package.h"
#include "cli/Console.h"
#include "renderware/Require.h"

namespace {

BlockList readPackageOfKind(const InputFile& input, bool dictionary, const QString& otherKindMessage)
{
    // Splitting and the kind check share one wrapper, so either failure carries the input's label.
    return concerning(input.label, [&] {
        BlockList list = splitPackage(input.bytes);
        require(list.isDictionary() == dictionary, otherKindMessage);
        return list;
    });
}

} // namespace

BlockList readAnimationPackage(const InputFile& input)
{
    return readPackageOfKind(input, false, QStringLiteral("Choose an IFP"));
}

BlockList readDictionary(const InputFile& input)
{
    return readPackageOfKind(input, true, QStringLiteral("Select a PC TXD"));
}
