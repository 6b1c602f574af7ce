#include "app/CheckRun.h"

#include "catalogue/Fenn.h"
#include "updates/Updater.h"

namespace {

QString updateColumn(const std::optional<Release>& newer)
{
    return QStringLiteral("\u2192 ")
        + (newer ? QStringLiteral("update ") + QString::fromStdString(newer->version) : QStringLiteral("up to date"));
}

} // namespace

CheckRun::CheckRun(Fenn& fenn, Updater& updater, std::optional<QString> ownVersion, Print print)
    : m_fenn(fenn), m_updater(updater), m_ownVersion(std::move(ownVersion)), m_print(std::move(print))
{
}

QCoro::Task<int> CheckRun::run(std::optional<QString> target)
{
    // Only the check started here counts; the one the updater started on its
    // own may end before or after it.
    co_await m_updater.check();
    if (const auto problem = m_updater.problem()) {
        m_print(QStringLiteral("check: ") + *problem);
        co_return 1;
    }
    report();
    if (!target)
        co_return 0;
    if (Varn::named(m_fenn.catalogue(), *target))
        co_await installApp(*target);
    else if (*target == Updater::selfID && m_updater.fennUpdate())
        co_await installSelf();
    co_return 0;
}

void CheckRun::report()
{
    m_print(QStringLiteral("manifest ok, issued ")
            + (m_updater.manifest() ? QString::fromStdString(m_updater.manifest()->issued) : QString()));
    for (const Varn& varn : m_fenn.catalogue()) {
        const auto installed = m_fenn.installed().constFind(varn.id);
        // A copy whose version can't be read counts as not installed here.
        const QString version = installed != m_fenn.installed().cend() && installed->version
            ? *installed->version
            : QStringLiteral("not installed");
        m_print(QStringLiteral("  ") + varn.name + QLatin1Char(' ') + version + QLatin1Char(' ')
                + updateColumn(m_updater.newer(varn, m_fenn)));
    }
    m_print(QStringLiteral("  Varn Fenn ") + m_ownVersion.value_or(QStringLiteral("?")) + QLatin1Char(' ')
            + updateColumn(m_updater.fennUpdate()));
}

QCoro::Task<void> CheckRun::installApp(const QString& id)
{
    const Varn varn = *Varn::named(m_fenn.catalogue(), id);
    const InstallOutcome outcome = co_await m_updater.update(varn, m_fenn);
    if (const auto* failed = std::get_if<InstallFailed>(&outcome)) {
        m_print(QStringLiteral("install failed: ") + failed->sentence);
        co_return;
    }
    if (const auto* installed = std::get_if<AppInstalled>(&outcome)) {
        m_print(QStringLiteral("installed ") + varn.name + QLatin1Char(' ') + installed->version);
        co_return;
    }
    // Nothing to do: the line names the copy that is there, "?" for none.
    const auto copy = m_fenn.installed().constFind(id);
    const QString version =
        copy != m_fenn.installed().cend() && copy->version ? *copy->version : QStringLiteral("?");
    m_print(QStringLiteral("installed ") + varn.name + QLatin1Char(' ') + version);
}

QCoro::Task<void> CheckRun::installSelf()
{
    const InstallOutcome outcome = co_await m_updater.updateSelf();
    const auto* failed = std::get_if<InstallFailed>(&outcome);
    m_print(failed ? failed->sentence : QStringLiteral("relaunching"));
}
