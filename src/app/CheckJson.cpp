/*
 * Gathers a check run into one JSON object and hands it over only when the run ends. The
 * constructor lays down the top-level keys with null or an empty list; problem(), report() and
 * install() replace the values they know, and finish() passes the result to the write callback.
 * Readers therefore find the same top-level keys however far the run came.
 */
#include "app/CheckJson.h"

#include "app/RunJson.h"
#include "updates/OwnApp.h"

#include <QJsonArray>

namespace {

// These words are part of the document's format, so programs that read it depend on them. The
// switch has no default, which lets the compiler warn when a new reason has no word here.
QString why(NothingToDo::Why why)
{
    switch (why) {
    case NothingToDo::Why::UpToDate:
        return QStringLiteral("up-to-date");
    case NothingToDo::Why::NotOffered:
        return QStringLiteral("not-offered");
    case NothingToDo::Why::NeedsNewerSystem:
        return QStringLiteral("needs-newer-system");
    case NothingToDo::Why::AlreadyRunning:
        return QStringLiteral("already-running");
    }
    return {};
}

} // namespace

// "apps" starts as an empty list, not null, so a reader can loop over it even when no report came.
// "install" and "revert" both start as null, and install() fills the one that was asked for.
CheckJson::CheckJson(Setup setup)
    : m_setup(std::move(setup)),
      m_root{{QStringLiteral("run"), QStringLiteral("check")},
             {QStringLiteral("problem"), QJsonValue::Null},
             {QStringLiteral("manifest"), QJsonValue::Null},
             {QStringLiteral("apps"), QJsonArray()},
             {QStringLiteral("self"), QJsonValue::Null},
             {QStringLiteral("install"), QJsonValue::Null},
             {QStringLiteral("revert"), QJsonValue::Null}}
{
}

void CheckJson::problem(const QString& text)
{
    m_root.insert(QStringLiteral("problem"), text);
}

void CheckJson::report(const CheckReport& report)
{
    // An object rather than a bare string; null in its place means that no report was made.
    m_root.insert(QStringLiteral("manifest"), QJsonObject{{QStringLiteral("issued"), report.issued}});
    QJsonArray apps;
    for (const CheckReport::App& app : report.apps)
        apps.append(QJsonObject{{QStringLiteral("id"), app.varn.id},
                                {QStringLiteral("name"), app.varn.name},
                                {QStringLiteral("installed"), RunJson::installed(app.installed)},
                                {QStringLiteral("update"), RunJson::release(app.update)}});
    m_root.insert(QStringLiteral("apps"), apps);
    // This program has its own key beside "apps". Its version may be unknown, which is why it goes
    // through RunJson::text() as an optional.
    m_root.insert(QStringLiteral("self"), QJsonObject{{QStringLiteral("id"), OwnApp::id},
                                                      {QStringLiteral("name"), OwnApp::name},
                                                      {QStringLiteral("version"), RunJson::text(report.ownVersion)},
                                                      {QStringLiteral("update"), RunJson::release(report.ownUpdate)}});
}

// Builds the result for one target. "target" and "result" are there in every case; the other
// members depend on the outcome, so a reader must look at "result" first.
void CheckJson::install(const InstallReport& install)
{
    const QString key = install.way == InstallReport::Way::Revert ? QStringLiteral("revert") : QStringLiteral("install");
    QJsonObject result{{QStringLiteral("target"), install.target}};
    // No outcome means that the target matched nothing. This must return before the outcome is
    // dereferenced below, and the entry gets no "name".
    if (!install.outcome) {
        result.insert(QStringLiteral("result"), QStringLiteral("unknown-target"));
        m_root.insert(key, result);
        return;
    }
    // Without an app, the target is this program itself.
    result.insert(QStringLiteral("name"), install.app ? install.app->name : OwnApp::name);
    const InstallOutcome& outcome = *install.outcome;
    if (const auto* installed = std::get_if<AppInstalled>(&outcome)) {
        result.insert(QStringLiteral("result"), QStringLiteral("installed"));
        result.insert(QStringLiteral("version"), installed->version);
        result.insert(QStringLiteral("path"), installed->where);
    } else if (const auto* reverted = std::get_if<AppReverted>(&outcome)) {
        result.insert(QStringLiteral("result"), QStringLiteral("reverted"));
        result.insert(QStringLiteral("version"), reverted->version);
        result.insert(QStringLiteral("path"), reverted->where);
    } else if (const auto* nothing = std::get_if<NothingToDo>(&outcome)) {
        result.insert(QStringLiteral("result"), QStringLiteral("nothing-to-do"));
        result.insert(QStringLiteral("why"), why(nothing->why));
        // The version listed in the report, as nothing new was put in place; it may be missing.
        result.insert(QStringLiteral("version"), RunJson::text(install.listed));
    } else if (const auto* failed = std::get_if<InstallFailed>(&outcome)) {
        // Asked for only now, on failure; the callback itself may be unset, and calling an empty
        // std::function would throw.
        const QString log = m_setup.logFile ? m_setup.logFile() : QString();
        result.insert(QStringLiteral("result"), QStringLiteral("failed"));
        result.insert(QStringLiteral("sentence"), failed->sentence);
        // An empty reason or log path is handed on as no value, not as an empty string, so that
        // the reader can tell there is none.
        result.insert(QStringLiteral("reason"),
                      RunJson::text(failed->reason.isEmpty() ? std::nullopt : std::optional(failed->reason)));
        result.insert(QStringLiteral("log"), RunJson::text(log.isEmpty() ? std::nullopt : std::optional(log)));
    } else {
        // What remains once the four alternatives above are ruled out.
        result.insert(QStringLiteral("result"), QStringLiteral("abandoned"));
    }
    m_root.insert(key, result);
}

void CheckJson::finish()
{
    if (m_setup.write)
        m_setup.write(RunJson::document(m_root));
}
