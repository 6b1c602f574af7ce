/*
 * Turns the argument list into a LaunchOptions and works out from it the kind of run and the
 * snapshot size. parse() only collects: arguments it doesn't know are passed over, and values stay
 * raw until run() or snapshotSize() reads them.
 */
#include "app/LaunchOptions.h"

namespace {

std::optional<QString> valueOf(const QStringList& arguments, QLatin1StringView prefix)
{
    // The value may be empty: "--install=" gives an empty string, not nothing, so run() still
    // chooses a check run.
    for (const QString& argument : arguments) {
        if (argument.startsWith(prefix))
            return argument.sliced(prefix.size());
    }
    return std::nullopt;
}

} // namespace

LaunchOptions LaunchOptions::parse(const QStringList& arguments)
{
    LaunchOptions options;
    options.check = arguments.contains(QStringLiteral("--check"));
    options.install = valueOf(arguments, QLatin1StringView("--install="));
    options.revert = valueOf(arguments, QLatin1StringView("--revert="));
    options.list = arguments.contains(QStringLiteral("--list"));
    options.snapshot = valueOf(arguments, QLatin1StringView("--snapshot="));
    options.size = valueOf(arguments, QLatin1StringView("--size="));
    options.phone = arguments.contains(QStringLiteral("--phone"));
    options.json = arguments.contains(QStringLiteral("--json"));
    options.verbose = arguments.contains(QStringLiteral("--verbose"));
    options.help = arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"));
    options.version = arguments.contains(QStringLiteral("--version"));
    return options;
}

LaunchOptions::Run LaunchOptions::run() const
{
    if (check || install || revert)
        return Run::Check;
    if (list)
        return Run::List;
    return Run::Window;
}

std::optional<QSizeF> LaunchOptions::snapshotSize() const
{
    if (!size)
        return std::nullopt;
    QList<double> numbers;
    // "800x600" gives 800 and 600. Empty and non-numeric pieces are dropped before the count, so
    // "800" or "800xwide" leaves one number and gives no size.
    for (const QString& piece : size->split(QLatin1Char('x'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double number = piece.toDouble(&ok);
        if (ok)
            numbers.append(number);
    }
    if (numbers.size() != 2)
        return std::nullopt;
    return QSizeF(numbers[0], numbers[1]);
}
