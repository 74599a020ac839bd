#include "archive/SystemReason.h"

#include <QFileDevice>

#include <cerrno>
#include <system_error>

QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::system_category().message(code));
}

QString failedCallReason(const QFileDevice& file)
{
#ifdef _WIN32
    return file.errorString();
#else
    // Qt's own text for a failed write is often "Unknown error"; errno still holds the cause.
    const int code = errno;
    if (code != 0)
        return systemReason(code);
    return file.errorString();
#endif
}
