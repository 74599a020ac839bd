#include "renderware/CountText.h"

#include <QLocale>

QString countText(std::int64_t count, QAnyStringView singular, QAnyStringView plural)
{
    // English grouping whatever the system's locale: the rest of every message is English.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(qlonglong(count)) + QLatin1Char(' ') + (count == 1 ? singular : plural).toString();
}
