#pragma once

#include <QAnyStringView>
#include <QString>

#include <cstdint>

// A count with its noun in the number the count calls for, digits grouped by thousands:
// "0 meshes", "1 mesh", "3,317 vertices". Every count the window and the tools show goes
// through here, so "1 entries" cannot come back in one place while another says "1 entry".
QString countText(std::int64_t count, QAnyStringView singular, QAnyStringView plural);
