// The crash scrub on any text, made with any home folder (the input's first
// line). A scrubbed text must not change when scrubbed again, must keep no
// "/home/<name>", "/Users/<name>", "/Volumes/<name>" or "/media/<name>" other
// than "~", and every user or drive name that one of those roots carried must
// appear fewer times afterwards.

#include "FuzzSupport.h"

#include "crash/Scrub.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdint>

namespace {

const QRegularExpression& named()
{
    static const QRegularExpression pattern(QStringLiteral(R"(/(?:home|Users|Volumes|media)/([^/"\\\n\r]+))"));
    return pattern;
}

// Plain search, not a pattern: an escaped NUL followed by a digit would read
// as an octal escape.
qsizetype components(const QString& text, const QString& name)
{
    const QString needle = QStringLiteral("/") + name;
    qsizetype count = 0;
    for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
        const qsizetype end = at + needle.size();
        if (end == text.size() || text[end] == u'/' || text[end] == u'"' || text[end] == u'\\' || text[end] == u'\n'
            || text[end] == u'\r')
            ++count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = input.indexOf(QLatin1Char('\n'));
    const QString home = newline < 0 ? QString() : input.left(newline);
    const QString text = newline < 0 ? input : input.mid(newline + 1);

    const Scrub scrub(home);
    const QString once = scrub.text(text);
    Fuzz::check(scrub.text(once) == once, "scrubbing twice changed the text");

    for (auto it = named().globalMatch(once); it.hasNext();) {
        const auto match = it.next();
        Fuzz::check(match.captured(1) == QStringLiteral("~"), "a name under a user or drive root was kept");
    }
    // Where a root word is itself a name ("/Users/media/anna/x") or a root
    // follows another ("/media/anna/media/u") there is no single reading, so
    // the count is checked only for texts with one root word at most.
    QStringList names;
    for (auto it = named().globalMatch(text); it.hasNext();)
        names.append(it.next().captured(1));
    static const QStringList roots = {QStringLiteral("home"), QStringLiteral("Users"), QStringLiteral("Volumes"),
                                      QStringLiteral("media"), QStringLiteral("root")};
    qsizetype rootWords = 0;
    for (const QString& root : roots)
        rootWords += components(text, root);
    const bool ambiguous = rootWords > 1;
    for (const QString& name : names) {
        if (name != QStringLiteral("~") && !ambiguous)
            Fuzz::check(components(once, name) < components(text, name), "a user or drive name survived");
    }
    return 0;
}
