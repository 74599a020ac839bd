#include "models/ModelVariants.h"
#include "models/ObjExport.h"
#include "models/Pose.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

// What every model read from any file promises the code that uses it.
void checkInvariants(const Model& model)
{
    const qsizetype frames = model.frames.size();
    if (frames < 1 || frames > 4096 || model.geometries.size() > 4096)
        std::abort();
    for (qsizetype i = 0; i < frames; ++i)
        if (model.frames[i].parent < -1 || model.frames[i].parent >= i)
            std::abort();
    for (qsizetype j = 0; j < model.boneFrames.size(); ++j) {
        const std::int32_t frame = model.boneFrames[j];
        if (frame < 0 || frame >= frames)
            std::abort();
    }
    for (const Geometry& g : model.geometries) {
        if (g.frameIndex < 0 || g.frameIndex >= frames || g.inverseBindMatrices.size() > model.boneFrames.size())
            std::abort();
        for (const Triangle& t : g.triangles)
            for (std::int32_t v : t.vertices)
                if (v < 0 || v >= g.positions.size())
                    std::abort();
        if (!g.skinVertices.isEmpty() && g.skinVertices.size() != g.positions.size())
            std::abort();
        for (const SkinVertex& s : g.skinVertices)
            for (int k = 0; k < 4; ++k)
                if (s.weights[k] != 0.0f && s.bones[k] >= g.inverseBindMatrices.size())
                    std::abort();
    }
}

// What the preview and OBJ export do with every model they are given: the bind pose, every
// geometry posed by it, and the OBJ text.
void poseAndExport(const Model& model)
{
    const Pose pose = bindPose(model);
    if (pose.size() != model.frames.size())
        std::abort();
    for (const Geometry& g : model.geometries)
        if (posedPositions(model, g, pose).size() != g.positions.size())
            std::abort();
    const QByteArray text = exportObj(model, pose);
    if (text.count('\n') != [&] {
            qsizetype lines = 0;
            for (const Geometry& g : model.geometries)
                lines += g.positions.size() + g.triangles.size();
            return lines;
        }())
        std::abort();
}

} // namespace

// Reads every clump of the input as a model variant, checks what readers promise, and poses
// and exports each variant.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<Model> variants;
    try {
        variants = readModelVariants(bytes);
    } catch (const std::runtime_error&) {
        return 0;
    }
    for (const Model& model : variants) {
        checkInvariants(model);
        poseAndExport(model);
    }
    return 0;
}
