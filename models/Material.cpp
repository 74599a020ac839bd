/*
 * Decodes a RenderWare Material List chunk, with its materials, textures and their strings, into a
 * MaterialList and writes it back. The chunk readers take the known fields in stored order and
 * keep the bytes left over in tail members; the matching append functions write fields and tails
 * in that same order, so the two sides have to change together. Slots that reuse a material become
 * copies on reading and are written as an index alone.
 */
#include "models/Material.h"

#include "renderware/ByteWriter.h"
#include "renderware/Require.h"

namespace {

constexpr std::int64_t MaterialStructBytes = 16;
constexpr std::int64_t MaterialSurfaceBytes = 12;
constexpr std::int64_t StringAlignment = 4;

Rgba readRgba(ByteCursor& cursor)
{
    Rgba colour;
    colour.red = cursor.readU8();
    colour.green = cursor.readU8();
    colour.blue = cursor.readU8();
    colour.alpha = cursor.readU8();
    return colour;
}

std::pair<QString, QByteArray> readString(ByteCursor& body, std::uint32_t& stamp)
{
    ByteCursor text = chunkInPlace(body, ChunkId::String, stamp);
    const QByteArray spelling = text.take(text.remaining());
    return {stringChunkText(spelling), spelling};
}

void appendString(QByteArray& out, std::uint32_t stamp, const QString& text, const QByteArray& spelling)
{
    const qsizetype header = beginChunk(out, chunkType(ChunkId::String), stamp);
    if (stringChunkText(spelling) == text) {
        out.append(spelling);
    } else {
        const QByteArray latin = text.toLatin1();
        out.append(latin);
        // Pads to a multiple of four with at least one NUL: a 5-byte text gets 3, while a 4-byte
        // text has remainder 0 and gets a full 4.
        out.append(QByteArray(StringAlignment - latin.size() % StringAlignment, '\0'));
    }
    endChunk(out, header);
}

Texture readTexture(ByteCursor& cursor)
{
    Texture texture;
    ByteCursor body = chunkInPlace(cursor, ChunkId::Texture, texture.stamp);
    ByteCursor fields = chunkInPlace(body, ChunkId::Struct, texture.structStamp);
    texture.filterAddressing = fields.readU32();
    texture.structTail = fields.take(fields.remaining());
    std::tie(texture.name, texture.nameSpelling) = readString(body, texture.nameStamp);
    std::tie(texture.mask, texture.maskSpelling) = readString(body, texture.maskStamp);
    texture.extension = readOptionalExtension(body);
    texture.tail = body.take(body.remaining());
    return texture;
}

Material readMaterial(ByteCursor& cursor)
{
    Material material;
    ByteCursor body = chunkInPlace(cursor, ChunkId::Material, material.stamp);
    ByteCursor fields = chunkInPlace(body, ChunkId::Struct, material.structStamp);
    fields.need(MaterialStructBytes);
    material.flags = fields.readU32();
    material.colour = readRgba(fields);
    material.unused = fields.readU32();
    material.textured = fields.readU32();
    // With fewer than 12 bytes left, surface stays unset and the bytes go to structTail. The
    // braces matter: a braced list is evaluated left to right, so the three reads land in ambient,
    // specular and diffuse in stored order.
    if (fields.remaining() >= MaterialSurfaceBytes)
        material.surface = SurfaceProperties{fields.readFloat(), fields.readFloat(), fields.readFloat()};
    material.structTail = fields.take(fields.remaining());
    if (material.textured != 0)
        material.texture = readTexture(body);
    material.extension = readOptionalExtension(body);
    material.tail = body.take(body.remaining());
    return material;
}

void appendTexture(QByteArray& out, const Texture& texture)
{
    const qsizetype header = beginChunk(out, chunkType(ChunkId::Texture), texture.stamp);
    const qsizetype fields = beginChunk(out, chunkType(ChunkId::Struct), texture.structStamp);
    appendU32(out, texture.filterAddressing);
    out.append(texture.structTail);
    endChunk(out, fields);
    appendString(out, texture.nameStamp, texture.name, texture.nameSpelling);
    appendString(out, texture.maskStamp, texture.mask, texture.maskSpelling);
    appendExtension(out, texture.extension);
    out.append(texture.tail);
    endChunk(out, header);
}

void appendMaterial(QByteArray& out, const Material& material)
{
    const qsizetype header = beginChunk(out, chunkType(ChunkId::Material), material.stamp);
    const qsizetype fields = beginChunk(out, chunkType(ChunkId::Struct), material.structStamp);
    appendU32(out, material.flags);
    for (std::uint8_t channel : {material.colour.red, material.colour.green, material.colour.blue, material.colour.alpha})
        out.append(char(channel));
    appendU32(out, material.unused);
    // Follows the presence of the texture, because readMaterial decides by this word whether a
    // Texture chunk comes next. A stored 5 stays 5, a texture added to a material that had 0 gives
    // 1, and a removed texture gives 0.
    appendU32(out, material.texture ? std::max<std::uint32_t>(material.textured, 1) : 0);
    if (material.surface) {
        appendFloat(out, material.surface->ambient);
        appendFloat(out, material.surface->specular);
        appendFloat(out, material.surface->diffuse);
    }
    out.append(material.structTail);
    endChunk(out, fields);
    if (material.texture)
        appendTexture(out, *material.texture);
    appendExtension(out, material.extension);
    out.append(material.tail);
    endChunk(out, header);
}

} // namespace

QString stringChunkText(const QByteArray& body)
{
    const qsizetype nul = body.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? body : body.left(nul));
}

MaterialList readMaterialList(ByteCursor& cursor)
{
    MaterialList list;
    ByteCursor body = chunkInPlace(cursor, ChunkId::MaterialList, list.stamp);
    ByteCursor fields = chunkInPlace(body, ChunkId::Struct, list.structStamp);
    const std::uint32_t count = fields.readU32();
    // Widened before multiplying: in 32 bits a count of 0x40000000 times 4 would wrap to 0.
    fields.need(std::int64_t(count) * 4);
    for (std::uint32_t slot = 0; slot < count; ++slot) {
        const std::int32_t instance = fields.readI32();
        // A slot can refer only to an earlier one, so slot 0 must hold a negative value and the
        // lookup below finds an entry already in the list.
        require(instance < std::int32_t(slot), InvalidAssetMessage);
        list.instanceOf.append(instance);
        // Only a slot with its own material moves body forward. Copying also settles chains: if
        // slot 2 names 1 and slot 1 names 0, slot 1 already holds the material of 0.
        list.materials.append(instance < 0 ? readMaterial(body) : list.materials[instance]);
    }
    list.structTail = fields.take(fields.remaining());
    list.tail = body.take(body.remaining());
    return list;
}

void appendMaterialList(QByteArray& out, const MaterialList& list)
{
    const qsizetype header = beginChunk(out, chunkType(ChunkId::MaterialList), list.stamp);
    const qsizetype fields = beginChunk(out, chunkType(ChunkId::Struct), list.structStamp);
    appendU32(out, std::uint32_t(list.materials.size()));
    // Slots beyond the end of instanceOf count as -1, so a material can be appended without an
    // index.
    for (qsizetype slot = 0; slot < list.materials.size(); ++slot)
        appendU32(out, std::uint32_t(slot < list.instanceOf.size() ? list.instanceOf[slot] : -1));
    out.append(list.structTail);
    endChunk(out, fields);
    // This condition has to agree with the indices written above, as each negative one promises a
    // Material chunk. The copy held by a reusing slot is not written; for it to differ, its index
    // must first be set to -1.
    for (qsizetype slot = 0; slot < list.materials.size(); ++slot)
        if (slot >= list.instanceOf.size() || list.instanceOf[slot] < 0)
            appendMaterial(out, list.materials[slot]);
    out.append(list.tail);
    endChunk(out, header);
}
