#pragma once

#include "support/ErrorMessage.h"
#include <functional>
#include <stdexcept>
#include <string>

// Four-character Direct3D 9 code of a DXT format.
inline constexpr unsigned fourCc(char digit)
{
    return 0x00545844u | (unsigned(digit) << 24);
}
