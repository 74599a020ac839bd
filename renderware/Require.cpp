/*
 * Turns failed checks into std::runtime_error, with the message stored as UTF-8 and decoded as
 * UTF-8 when read back.
 */
#include "renderware/Require.h"

#include <stdexcept>

void require(bool condition, const QString& message)
{
    if (!condition)
        fail(message);
}

void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

QString errorMessage(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}
