/*
 * Words the format, level count, alpha and platform of an inspected texture as short display
 * strings.
 */
#include "textures/TextureFacts.h"

#include "renderware/CountText.h"

namespace {

// The order of the tests matters: a compressed or paletted texture carries a pixel format as well,
// so testing that first would show a DXT1 texture as 565 or 1555.
QString formatName(const TextureNativeInfo& info)
{
    if (info.compression)
        return QStringLiteral("DXT%1").arg(info.compression);
    if (info.paletteKind)
        return info.paletteKind == Palette8 ? QStringLiteral("PAL8") : QStringLiteral("PAL4");
    switch (info.pixelFormat) {
    case RasterC1555: return QStringLiteral("1555");
    case RasterC565: return QStringLiteral("565");
    case RasterC4444: return QStringLiteral("4444");
    case RasterLum8: return QStringLiteral("LUM8");
    case RasterC8888: return QStringLiteral("8888");
    case RasterC888: return QStringLiteral("888");
    case RasterC555: return QStringLiteral("555");
    // Unknown formats appear as hexadecimal, padded to four digits.
    default: return QStringLiteral("0x%1").arg(info.pixelFormat, 4, 16, QLatin1Char('0'));
    }
}

} // namespace

TextureFacts textureFacts(const TextureNativeInfo& info)
{
    return {formatName(info), countText(info.levelCount, "level", "levels"),
            info.hasAlpha ? QStringLiteral("alpha") : QStringLiteral("opaque"),
            info.platform == PlatformD3d9 ? QStringLiteral("D3D9") : QStringLiteral("D3D8")};
}
