#pragma once

// The longest names an animation package takes for its clips and for itself.

// Clip names must fit the ANP3 layout's name fields with a NUL after them.
inline constexpr int Anp3NameBytes = 24;
inline constexpr int ClipNameLongest = Anp3NameBytes - 1;
inline constexpr int PackageNameLongest = 19;
