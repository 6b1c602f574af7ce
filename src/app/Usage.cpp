/*
 * Keeps the command line's help in one table and formats it on request. options() hands out the
 * table by reference and text() walks it in order, so an entry added there shows up in the help
 * text with no other change. Nothing here parses arguments.
 */
#include "app/Usage.h"

#include <QStringList>

namespace Usage {

const QList<Option>& options()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const QList<Option> all{
        {QStringLiteral("--check"), {},
         QStringLiteral("check the update list, print what it offers each app, exit (1: no list)")},
        {QStringLiteral("--install="), QStringLiteral("ID"),
         QStringLiteral("check, then install or update ID: orvane, kestrum, lunavo or varnfenn")},
        {QStringLiteral("--revert="), QStringLiteral("ID"),
         QStringLiteral("check, then go back to the earlier version of ID that the Trash holds")},
        {QStringLiteral("--list"), {},
         QStringLiteral("print the installed apps and the recent projects, then exit")},
        {QStringLiteral("--json"), {},
         QStringLiteral("with --check, --install=, --revert= or --list: one JSON document, not lines")},
        {QStringLiteral("--verbose"), {},
         QStringLiteral("with --check, --install= or --revert=: the log's lines on standard error")},
        {QStringLiteral("--snapshot="), QStringLiteral("FILE"),
         QStringLiteral("open the window, write a PNG picture of it to FILE, then quit")},
        {QStringLiteral("--size="), QStringLiteral("WxH"),
         QStringLiteral("with --snapshot=: the window's size first (for example 1100x780)")},
        {QStringLiteral("--phone"), {}, QStringLiteral("open the phone-alerts sheet with the window")},
        {QStringLiteral("--help"), {}, QStringLiteral("show this text (also -h)")},
        {QStringLiteral("--version"), {}, QStringLiteral("show the version")},
    };
    return all;
}

QString text()
{
    QStringList lines{QStringLiteral("Usage: varnfenn [option]"),
                      QStringLiteral("Varn Fenn installs, updates and opens Orvane, Kestrum and Lunavo."), QString()};
    // Name and value share a field padded to 18: --install=ID has 12 characters and gets 6 spaces.
    // An entry longer than 18 would not be cut, but would push its own description out of line.
    for (const Option& option : options())
        lines.append(QStringLiteral("  ") + (option.name + option.value).leftJustified(18) + QLatin1Char(' ')
                     + option.line);
    lines.append(QString());
    lines.append(QStringLiteral("More in the manual page, varnfenn(1)."));
    // join() puts breaks only between lines, so the last line needs its own.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace Usage
