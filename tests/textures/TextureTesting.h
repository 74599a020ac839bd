#pragma once

#include <functional>
#include <stdexcept>
#include <string>

inline std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "<no error>";
}

// Four-character Direct3D 9 code of a DXT format.
inline constexpr unsigned fourCc(char digit)
{
    return 0x00545844u | (unsigned(digit) << 24);
}
