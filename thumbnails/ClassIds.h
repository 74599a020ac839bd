#pragma once

// The class and interface identifiers of the thumbnail server, in one table. Plain C++ with
// neither COM nor Qt: the program writes the text forms into the registry, the server compares
// the binary forms.

#include <array>
#include <cstdint>

struct ClassId {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

// The class this server provides; the registration names it as the .txd thumbnail handler.
inline constexpr ClassId ProviderClsid{0x879C5672, 0xE9BE, 0x4C28, {0x9D, 0x47, 0x13, 0x74, 0x9B, 0x8C, 0x65, 0x10}};

inline constexpr ClassId UnknownIid{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr ClassId ClassFactoryIid{0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// Also the shell-extension key under which a thumbnail handler is registered.
inline constexpr ClassId ThumbnailProviderIid{
    0xE357FCCD, 0xA995, 0x4576, {0xB0, 0x1F, 0x23, 0x46, 0x30, 0x15, 0x4E, 0x96}};
inline constexpr ClassId InitializeWithStreamIid{
    0xB824B49D, 0x22AC, 0x4161, {0xAC, 0x8A, 0x99, 0x16, 0xE8, 0xFA, 0x3F, 0x7F}};
inline constexpr ClassId StreamIid{0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Whether a COM GUID (Windows' or the stand-in's) is the identifier id.
template <class Guid> constexpr bool sameId(const Guid& guid, const ClassId& id)
{
    if (guid.Data1 != id.data1 || guid.Data2 != id.data2 || guid.Data3 != id.data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (guid.Data4[i] != id.data4[i])
            return false;
    return true;
}

// The registry's text form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, NUL-ended.
constexpr std::array<char, 39> registryText(const ClassId& id)
{
    std::array<char, 39> text{};
    std::size_t at = 0;
    const auto hex = [&](std::uint32_t value, int digits) {
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            text[at++] = "0123456789ABCDEF"[(value >> shift) & 15];
    };
    text[at++] = '{';
    hex(id.data1, 8);
    text[at++] = '-';
    hex(id.data2, 4);
    text[at++] = '-';
    hex(id.data3, 4);
    text[at++] = '-';
    hex(id.data4[0], 2);
    hex(id.data4[1], 2);
    text[at++] = '-';
    for (int i = 2; i < 8; ++i)
        hex(id.data4[i], 2);
    text[at++] = '}';
    return text;
}
