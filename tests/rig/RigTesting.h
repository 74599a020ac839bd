#pragma once

#include "models/Model.h"
#include "support/DffFixtures.h"
#include "support/HumanoidFixtures.h"
#include "support/Samples.h"

#include "support/U32At.h"

inline Model modelOf(const DffClump& clump) { return readModel(dffClump(clump)); }

// The San Andreas side of the fixture transfer pair: thin limbs of two segments each, with seams.
inline HumanoidOptions transferSourceShape()
{
    HumanoidOptions options;
    options.prismRadius = 0.05f;
    options.segmentsPerBone = 2;
    options.seams = true;
    return options;
}

// That source without seams, smaller and moved off the reference: what alignment is for.
inline Model scaledTransferSource()
{
    HumanoidOptions shape = transferSourceShape();
    shape.seams = false;
    shape.scale = 0.8f;
    shape.offset = {0.3f, -0.2f, 0.1f};
    return modelOf(saHumanoid(shape));
}

// Offset of the Skin PLG body of the one geometry of a clump at the start of a DFF, walked by
// the chunk layout: clump, its struct, the frame list, the geometry list and its struct, the
// geometry, its struct and material list, then the extension's plugins; -1 without one.
inline qsizetype skinBodyOffset(const QByteArray& dff)
{
    const auto after = [&](qsizetype header) { return header + 12 + qsizetype(u32At(dff, std::size_t(header) + 4)); };
    qsizetype at = after(12);    // past the clump struct: the frame list
    at = after(at);              // the geometry list
    at = after(at + 12);         // past the list's struct: the geometry
    at = after(after(at + 12));  // past the geometry's struct and material list: the extension
    const qsizetype end = after(at);
    for (at += 12; at < end; at = after(at))
        if (u32At(dff, std::size_t(at)) == 0x116)
            return at + 12;
    return -1;
}

// Offset of the skin's bone indices: after the header and the used-bone list.
inline qsizetype skinIndexOffset(const QByteArray& dff)
{
    const qsizetype body = skinBodyOffset(dff);
    return body + 4 + std::uint8_t(dff[body + 1]);
}
