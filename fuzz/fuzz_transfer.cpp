#include "models/Model.h"
#include "models/Pose.h"
#include "renderware/Require.h"
#include "rig/SurfaceTransfer.h"
#include "rig/VcCharacterWriter.h"
#include "rig/VcTransfer.h"
#include "support/HumanoidFixtures.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// Every message the readers, the surface transfer, the writer and the pipeline raise.
const QSet<QString>& knownMessages()
{
    static const QSet<QString> messages = {
        InvalidAssetMessage,
        "Unexpected RenderWare chunk",
        "Missing HAnim bone",
        "Skin has no matching HAnim hierarchy",
        "Unsupported DFF geometry",
        "Missing vertex positions",
        "Invalid skin weights",
        "Transfer needs two single-mesh characters",
        "Choose a skinned character with triangles",
        "Input skin contains unweighted or unnormalized vertices",
        "Open a San Andreas RW 3.6 character first and choose a 24-bone VC PC reference.",
        "Both rigs need standard humanoid bone tags",
        "VC bind matrices do not match the skeleton",
        "Converted mesh topology changed",
        "Exported bind pose does not match the preview",
        "VC reference is missing a limb joint",
        "Excessive triangle stretch in the bend test. Check alignment and source weights.",
        "Cannot determine body orientation. Check pelvis, neck and hip tags.",
        "Too many triangles for surface transfer",
        "Duplicate reference bone tags",
        "Unmapped source bone",
        "Vertex has no usable skin weights",
        "Expected one morph target and up to two UV sets",
        "Unsupported morph data",
        "Non-finite rig data",
        "Unexpected geometry layout",
        "Invalid material list",
        "Invalid material nesting",
        "Unsupported material chunk",
        "Inconsistent triangle strip flags",
        "Invalid mesh splits",
        "Invalid mesh material or count",
        "Invalid mesh index",
        "Truncated mesh indices",
        "Missing triangle groups",
        "Missing reference skin",
        "Unsupported VC skin layout",
        "Split skin templates are unsupported",
        "Expected a single VC atomic",
    };
    return messages;
}

struct Fixed {
    Model source = readModel(dffClump(saHumanoid()));
    Pose pose = bindPose(source);
    Model reference = readModel(dffClump(vcHumanoid()));
};

} // namespace

// The first byte picks the input: even, the rest is the reference DFF of a transfer of a fixed
// San Andreas character in its bind pose; odd, the rest is read as that character's geometry
// chunk body for the Vice City geometry writer. Every failure must carry one of the messages.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Fixed fixed;
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    try {
        if (data[0] % 2 == 0) {
            transferToVc(fixed.source, bytes, fixed.pose);
        } else {
            Model source = fixed.source;
            ByteCursor body(bytes);
            source.geometries[0] = readGeometry(body);
            const QList<QVector3D> converted = source.geometries[0].positions;
            const QList<SkinVertex> skin(converted.size(), fixed.source.geometries[0].skinVertices[0]);
            writeModel(vcCharacter(dffClump(vcHumanoid()),
                                   vcGeometry(source, fixed.reference, fixed.pose, converted, skin, 0x0C02FFFF),
                                   0x0C02FFFF));
        }
    } catch (const std::runtime_error& error) {
        const QString message = errorMessage(error);
        // The bind check names the worst bones after its fixed opening.
        if (!knownMessages().contains(message) && !message.startsWith("VC bind matrices do not match the skeleton: ")) {
            std::fprintf(stderr, "unexpected message: %s\n", error.what());
            std::abort();
        }
    }
    return 0;
}
