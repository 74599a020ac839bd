/*
 * Writes a model as OBJ text, geometry by geometry: first the posed vertices, then the triangles
 * that refer to them. Materials, normals and texture coordinates are left out.
 */
#include "models/ObjExport.h"

#include <charconv>

namespace {

// printf's %g with 6 significant digits; to_chars never looks at the locale.
void appendNumber(QByteArray& text, float value)
{
    // Six digits with sign, point and exponent, as in -1.17549e-38, take far fewer than 32
    // characters.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::general, 6);
    // to_chars writes no terminating zero, so the length comes from its end pointer.
    text.append(buffer, result.ptr - buffer);
}

} // namespace

QByteArray exportObj(const Model& model, const Pose& pose)
{
    QByteArray text;
    qint64 base = 1;
    for (const Geometry& geometry : model.geometries) {
        for (const QVector3D& p : posedPositions(model, geometry, pose)) {
            text.append("v ");
            appendNumber(text, p.x());
            text.append(' ');
            appendNumber(text, p.y());
            text.append(' ');
            appendNumber(text, p.z());
            text.append('\n');
        }
        for (const Triangle& triangle : geometry.triangles) {
            text.append("f ");
            text.append(QByteArray::number(base + triangle.vertices[0]));
            text.append(' ');
            text.append(QByteArray::number(base + triangle.vertices[1]));
            text.append(' ');
            text.append(QByteArray::number(base + triangle.vertices[2]));
            text.append('\n');
        }
        // OBJ numbers vertices across the whole file: after a first geometry of 8 vertices, vertex
        // 0 of the next is written as 9.
        base += geometry.positions.size();
    }
    return text;
}
