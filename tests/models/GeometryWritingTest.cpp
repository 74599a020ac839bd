/*
 * Checks appendBoundingSphere by reading back the four floats it appends, centre first and radius
 * last, and by the message it gives for numbers that are not finite.
 */
#include "models/GeometryWriting.h"

#include "renderware/ByteCursor.h"
#include "support/ErrorMessage.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(BoundingSphere, CentresOnTheMeanAndReachesTheFarthestPosition)
{
    // The margin of 0.5 is added to the farthest distance. In the lopsided set the mean is (0 + 0
    // + 3) / 3 = 1 and the farthest point is 2 away, so the radius is 2.5. Without positions, the
    // margin alone is left around the origin.
    const struct {
        const char* name;
        QList<QVector3D> positions;
        QVector4D sphere; // centre, then radius
    } cases[] = {
        {"no positions", {}, {0, 0, 0, 0.5f}},
        {"one position", {{1, 2, 3}}, {1, 2, 3, 0.5f}},
        {"a lopsided set", {{0, 0, 0}, {0, 0, 0}, {3, 0, 0}}, {1, 0, 0, 2.5f}},
    };
    for (const auto& c : cases) {
        QByteArray bytes;
        appendBoundingSphere(bytes, c.positions, 0.5f);
        ASSERT_EQ(bytes.size(), 16) << c.name;
        ByteCursor cursor(bytes);
        for (int part = 0; part < 4; ++part)
            EXPECT_FLOAT_EQ(cursor.readFloat(), c.sphere[part]) << c.name << " part " << part;
    }
}

TEST(BoundingSphere, RefusesNonFinitePositionsAndMargins)
{
    const float infinity = std::numeric_limits<float>::infinity();
    // Finite input can fail too: 3e38 + 3e38 is beyond the largest float, so the sum behind the
    // mean becomes infinite.
    const struct {
        const char* name;
        QList<QVector3D> positions;
        float margin;
    } cases[] = {
        {"infinite position", {{0, 0, 0}, {infinity, 0, 0}}, 0.0f},
        {"NaN position", {{0, std::numeric_limits<float>::quiet_NaN(), 0}}, 0.0f},
        {"positions whose sum overflows", {{3e38f, 0, 0}, {3e38f, 0, 0}}, 0.0f},
        {"infinite margin", {{0, 0, 0}}, infinity},
    };
    for (const auto& c : cases) {
        QByteArray bytes;
        EXPECT_EQ(messageOf([&] { appendBoundingSphere(bytes, c.positions, c.margin); }), "Non-finite rig data") << c.name;
    }
}

} // namespace
