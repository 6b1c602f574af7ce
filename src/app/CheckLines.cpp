/*
 * Prints a check run as plain text, each line at the moment its call comes, so the order of the
 * output is the order of the calls. Lines go to m_print without a line break; the callback adds
 * it. report() prints the manifest line, one line for each app and one for this program; install()
 * prints at most one line and leaves a way back to revert().
 */
#include "app/CheckLines.h"

#include "updates/OwnApp.h"

namespace {

// A newer release 2.1 gives "→ update 2.1"; no release gives "→ up to date".
QString updateColumn(const std::optional<Release>& newer)
{
    return QStringLiteral("\u2192 ")
        + (newer ? QStringLiteral("update ") + QString::fromStdString(newer->version) : QStringLiteral("up to date"));
}

} // namespace

void CheckLines::problem(const QString& text)
{
    m_print(QStringLiteral("check: ") + text);
}

void CheckLines::report(const CheckReport& report)
{
    m_print(QStringLiteral("manifest ok, issued ") + report.issued);
    // An app at 1.4 with 1.5 on offer reads "  Name 1.4 → update 1.5".
    for (const CheckReport::App& app : report.apps) {
        // A copy whose version can't be read counts as not installed here.
        const QString version = app.installed && app.installed->version ? *app.installed->version
                                                                         : QStringLiteral("not installed");
        m_print(QStringLiteral("  ") + app.varn.name + QLatin1Char(' ') + version + QLatin1Char(' ')
                + updateColumn(app.update));
    }
    // This program is running, so an unknown version is shown as "?" and not as "not installed".
    m_print(QStringLiteral("  ") + OwnApp::name + QLatin1Char(' ') + report.ownVersion.value_or(QStringLiteral("?"))
            + QLatin1Char(' ') + updateColumn(report.ownUpdate));
}

void CheckLines::install(const InstallReport& install)
{
    // An unknown target has no outcome and gets no line here. The check also guards every
    // dereference below, including those in revert().
    if (!install.outcome)
        return;
    // Must come before the install wording, which would otherwise announce a way back as an
    // install.
    if (install.way == InstallReport::Way::Revert) {
        revert(install);
        return;
    }
    // Null unless the install failed; both this program's branch and the apps' branch use it.
    const auto* failed = std::get_if<InstallFailed>(&*install.outcome);
    if (!install.app) {
        // This program: with nothing newer, the report was all; else a newer
        // copy starts in its place.
        if (!std::holds_alternative<NothingToDo>(*install.outcome))
            m_print(failed ? failed->sentence : QStringLiteral("relaunching"));
        return;
    }
    // Only the sentence is printed here; the more technical reason goes to standard error through
    // CheckFeedback.
    if (failed) {
        m_print(QStringLiteral("install failed: ") + failed->sentence);
        return;
    }
    const QString& name = install.app->name;
    if (const auto* installed = std::get_if<AppInstalled>(&*install.outcome)) {
        m_print(QStringLiteral("installed ") + name + QLatin1Char(' ') + installed->version);
        return;
    }
    // Nothing to do: the line names the copy that is there, "?" for none.
    m_print(QStringLiteral("installed ") + name + QLatin1Char(' ') + install.listed.value_or(QStringLiteral("?")));
}

// Precondition: the outcome is set, as install() has checked; dereferencing an empty optional is
// undefined. An outcome that matches none of the three branches prints nothing.
void CheckLines::revert(const InstallReport& revert)
{
    const InstallOutcome& outcome = *revert.outcome;
    // Without an app, the way back is for this program, so its own name stands in the messages.
    const QString name = revert.app ? revert.app->name : OwnApp::name;
    if (const auto* failed = std::get_if<InstallFailed>(&outcome)) {
        m_print(QStringLiteral("revert failed: ") + failed->sentence);
    } else if (const auto* reverted = std::get_if<AppReverted>(&outcome)) {
        // This program starts again from the earlier copy.
        m_print(revert.app ? QStringLiteral("reverted ") + name + QLatin1Char(' ') + reverted->version
                           : QStringLiteral("relaunching"));
    } else if (std::holds_alternative<NothingToDo>(outcome)) {
        m_print(QStringLiteral("revert failed: ") + name
                + QStringLiteral(" is being installed right now. Nothing was changed."));
    }
}
