#pragma once

#include <QString>

class QFileDevice;

// The system's own text for an error code (errno here, GetLastError's code on Windows).
QString systemReason(int code);

// Why the call on file that just failed did so, in the system's words. Call it straight
// after the failing call, before anything else can change the error code.
QString failedCallReason(const QFileDevice& file);
