#pragma once

#include <QString>

#include <exception>

// The one message for every truncation or impossible length in every format.
inline const QString InvalidAssetMessage = QStringLiteral("Invalid or truncated asset");

// Throws std::runtime_error carrying message (UTF-8) unless condition holds.
void require(bool condition, const QString& message);

[[noreturn]] void fail(const QString& message);

// The user's message carried by an exception this program threw.
QString errorMessage(const std::exception& error);
