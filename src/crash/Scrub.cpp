#include "crash/Scrub.h"

#include <QDir>

namespace {

// A path component: anything up to a slash, a double quote, a backslash or
// a line break, so a quoted path inside a JSON text is cut up to its closing
// quote, and a name at the end of a line takes nothing of the next one.
#define VF_NAME "[^/\"\\\\\\n\\r]+"
// What may follow a whole path: a separator, a closing quote or the end.
#define VF_END "(?=[/\"\\\\]|$)"
// What may follow the home folder or the login name: anything but a letter,
// digit or underscore, which would make it another name. A space, colon,
// apostrophe or bracket ends a path in a message as well as a slash does.
#define VF_NAME_ENDS "(?![\\p{L}\\p{N}_])"

// Written with plain slashes; each rule also runs with JSON's escaped slash
// (\/), which a report's texts carry where they hold JSON.
struct Rule {
    QString pattern;
    QString replacement;
};

const QList<Rule>& plainRules()
{
    static const QList<Rule> list = {
        {QStringLiteral("/(Users|Volumes)/" VF_NAME), QStringLiteral("/\\1/~")},
        {QStringLiteral("/home/" VF_NAME), QStringLiteral("/home/~")},
        // /media/<user>/<drive> (udisks, also below /run), then /media/<drive>.
        {QStringLiteral("/media/" VF_NAME "/" VF_NAME), QStringLiteral("/media/~/~")},
        {QStringLiteral("/media/" VF_NAME), QStringLiteral("/media/~")},
        {QStringLiteral("/root" VF_END), QStringLiteral("/~")},
    };
    return list;
}

// A slash in a rule's pattern is a slash in the text; the escaped form adds
// the backslash before it, in the pattern (as a regular expression) and in
// the replacement.
QString escapedSlashes(QString pattern, const QString& slash)
{
    // Only the separators: a slash inside a bracket expression (VF_NAME)
    // stays as it is, and the escaped form's names end at the backslash anyway.
    QString out;
    bool inBrackets = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size()) {
            out += c;
            out += pattern[++i];
            continue;
        }
        if (c == u'[')
            inBrackets = true;
        else if (c == u']')
            inBrackets = false;
        out += (c == u'/' && !inBrackets) ? slash : QString(c);
    }
    return out;
}

struct Compiled {
    QRegularExpression pattern;
    QString replacement;
};

const QList<Compiled>& rules()
{
    static const QList<Compiled> list = [] {
        QList<Compiled> compiled;
        for (const Rule& rule : plainRules())
            compiled.append({QRegularExpression(rule.pattern), rule.replacement});
        for (const Rule& rule : plainRules())
            compiled.append({QRegularExpression(escapedSlashes(rule.pattern, QStringLiteral("\\\\/"))),
                             QString(rule.replacement).replace(u'/', QStringLiteral("\\/"))});
        return compiled;
    }();
    return list;
}

// Replace-all with \1 as the only reference, so that a replacement may hold
// JSON's backslashes as they are.
QString replaced(const QString& text, const QRegularExpression& pattern, const QString& replacement)
{
    QString out;
    qsizetype from = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(from, match.capturedStart() - from);
        out += QString(replacement).replace(QStringLiteral("\\1"), match.captured(1));
        from = match.capturedEnd();
    }
    if (from == 0)
        return text;
    out += QStringView(text).mid(from);
    return out;
}

QString fixedRules(const QString& text)
{
    QString out = text;
    for (const Compiled& rule : rules())
        out = replaced(out, rule.pattern, rule.replacement);
    return out;
}

} // namespace

Scrub::Scrub(const QString& homeFolder, const QString& loginName)
{
    // The login name wherever it is a whole path component: after a slash
    // (also JSON's \/), up to where it could not go on as a name.
    if (!loginName.isEmpty() && !loginName.contains(u'/') && loginName != QStringLiteral("~"))
        m_login = QRegularExpression(QStringLiteral("(?<=/)") + QRegularExpression::escape(loginName)
                                     + QStringLiteral(VF_NAME_ENDS));

    // The home is cut after the fixed rules, in the form they leave it: cut
    // first, a home that is itself a root ("/home") would take the root away
    // from the names under it ("/home/bo" would become "/~/bo").
    const QString home = fixedRules(QDir::cleanPath(homeFolder));
    const qsizetype slash = home.lastIndexOf(u'/');
    // The home folder may sit anywhere (/var/lib/anna); its last component is
    // the name. A root-level or relative "home" names nothing to cut.
    if (homeFolder.isEmpty() || slash < 0 || slash + 1 >= home.size())
        return;
    const QString cut = home.left(slash) + QStringLiteral("/~");
    m_home = {{QRegularExpression(QRegularExpression::escape(home) + QStringLiteral(VF_NAME_ENDS)), cut},
              {QRegularExpression(QRegularExpression::escape(QString(home).replace(u'/', QStringLiteral("\\/")))
                                  + QStringLiteral(VF_NAME_ENDS)),
               QString(cut).replace(u'/', QStringLiteral("\\/"))}};
}

QString Scrub::text(const QString& text) const
{
    // A cut can join what followed it to a name that a rule cuts: a home
    // folder holding a quote (where a name ends) is cut past what the rules
    // took of it, and each such cut can make the next. So again, until
    // nothing changes (the second round nearly always); a scrubbed text then
    // has nothing left to cut. It ends: a round that changes the text makes
    // it shorter, or as long with more of its characters "~", which no cut
    // takes away.
    QString out = text;
    for (QString next = once(out); next != out; next = once(out))
        out = std::move(next);
    return out;
}

QString Scrub::once(const QString& text) const
{
    QString out = fixedRules(text);
    for (const auto& [pattern, cut] : m_home)
        out = replaced(out, pattern, cut);
    if (m_login.isValid() && !m_login.pattern().isEmpty())
        out = replaced(out, m_login, QStringLiteral("~"));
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
