/*
 * Reads a timestamp with whole seconds and a mandatory zone into seconds since 1970 in UTC, and
 * gives nothing when its shape or a figure is off.
 */
#include "catalogue/InternetDate.h"

#include <QDateTime>
#include <QRegularExpression>

namespace InternetDate {

std::optional<double> parse(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(\A(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:(Z)|([+-])(\d{2}):(\d{2}))\z)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };

    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    // A leap second such as 23:59:60 fits the pattern but is no valid QTime, so it gives nothing.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    int offset = 0;
    if (match.capturedView(7).isEmpty()) {
        if (number(9) > 23 || number(10) > 59)
            return std::nullopt;
        // +02:30 gives 9000 and -02:30 gives -9000, so 12:00:00+02:30 is 09:30:00 in UTC.
        offset = (number(9) * 3600 + number(10) * 60) * (match.capturedView(8) == u"-" ? -1 : 1);
    }
    const QDateTime moment(date, time, Qt::OffsetFromUTC, offset);
    if (!moment.isValid())
        return std::nullopt;
    return double(moment.toSecsSinceEpoch());
}

} // namespace InternetDate
