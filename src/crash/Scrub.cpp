#include "crash/Scrub.h"

#include <QDir>

namespace {

// A path component: anything up to a slash, a double quote or a backslash, so
// a quoted path inside a JSON text is cut up to its closing quote.
#define VF_NAME "[^/\"\\\\]+"
// What may follow a whole path: a separator, a closing quote or the end.
#define VF_END "(?=[/\"\\\\]|$)"

struct Rule {
    QRegularExpression pattern;
    QString replacement;
};

const QList<Rule>& rules()
{
    static const QList<Rule> list = {
        {QRegularExpression(QStringLiteral("/(Users|Volumes)/" VF_NAME)), QStringLiteral("/\\1/~")},
        {QRegularExpression(QStringLiteral("/home/" VF_NAME)), QStringLiteral("/home/~")},
        // /media/<user>/<drive> (udisks, also below /run), then /media/<drive>.
        {QRegularExpression(QStringLiteral("/media/" VF_NAME "/" VF_NAME)), QStringLiteral("/media/~/~")},
        {QRegularExpression(QStringLiteral("/media/" VF_NAME)), QStringLiteral("/media/~")},
        {QRegularExpression(QStringLiteral("/root" VF_END)), QStringLiteral("/~")},
    };
    return list;
}

QString fixedRules(const QString& text)
{
    QString out = text;
    for (const Rule& rule : rules())
        out.replace(rule.pattern, rule.replacement);
    return out;
}

} // namespace

Scrub::Scrub(const QString& homeFolder)
{
    // The home is cut after the fixed rules, in the form they leave it: cut
    // first, a home that is itself a root ("/home") would take the root away
    // from the names under it ("/home/bo" would become "/~/bo").
    const QString home = fixedRules(QDir::cleanPath(homeFolder));
    const qsizetype slash = home.lastIndexOf(u'/');
    // The home folder may sit anywhere (/var/lib/anna); its last component is
    // the name. A root-level or relative "home" names nothing to cut.
    if (homeFolder.isEmpty() || slash < 0 || slash + 1 >= home.size())
        return;
    m_home = QRegularExpression(QRegularExpression::escape(home) + QStringLiteral(VF_END));
    m_homeCut = home.left(slash) + QStringLiteral("/~");
}

QString Scrub::text(const QString& text) const
{
    QString out = fixedRules(text);
    if (!m_homeCut.isEmpty())
        out.replace(m_home, m_homeCut);
    return out;
}

std::optional<QString> Scrub::text(const std::optional<QString>& value) const
{
    if (!value)
        return std::nullopt;
    return text(*value);
}

void Scrub::frames(QList<CrashEvent::Frame>& frames) const
{
    for (auto& frame : frames) {
        frame.package = text(frame.package);
        frame.filename = text(frame.filename);
    }
}

CrashEvent& Scrub::event(CrashEvent& event) const
{
    event.user.reset();
    event.serverName.reset();
    event.request.reset();
    event.extra.reset();
    event.tags.reset();

    if (event.debugImages)
        for (auto& image : *event.debugImages)
            image.codeFile = text(image.codeFile);

    for (auto& thread : event.threads)
        if (thread.stacktrace)
            frames(thread.stacktrace->frames);
    for (auto& exception : event.exceptions)
        if (exception.stacktrace)
            frames(exception.stacktrace->frames);

    for (auto& exception : event.exceptions)
        exception.value = text(exception.value.value_or(QString()));

    // Only the formatted text goes on: a template's parameters could carry
    // what the scrubbed text no longer does.
    if (event.message)
        event.message = CrashEvent::Message{text(event.message->formatted), std::nullopt, {}};
    return event;
}
