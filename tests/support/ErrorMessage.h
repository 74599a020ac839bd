#pragma once

#include <functional>
#include <stdexcept>
#include <string>

// The message an action fails with, or "<no error>" when it succeeds.
inline std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "<no error>";
}
