#include "app/UrlEvents.h"

#include "app/UpdateLink.h"
#include "catalogue/Fenn.h"
#include "ui/ModalAlert.h"
#include "updates/Updater.h"

#include <QPointer>
#include <QCoroSignal>
#include <QtDebug>

#include <exception>

namespace {

// Runs on its own once the user said yes; the updater shows how it goes.
QCoro::Task<void> checkReloadUpdate(UrlEvents::Actions actions, Varn varn)
{
    try {
        co_await actions.check();
        co_await actions.reload();
        co_await actions.update(varn);
    } catch (const std::exception& error) {
        qWarning("Varn Fenn: the update of %s stopped: %s", qUtf8Printable(varn.name), error.what());
    } catch (...) {
        qWarning("Varn Fenn: the update of %s stopped", qUtf8Printable(varn.name));
    }
}

} // namespace

UrlEvents::Actions UrlEvents::Actions::of(Fenn& fenn, Updater& updater)
{
    return {
        .check = [&updater] { return updater.check(); },
        .reload = [&fenn]() -> QCoro::Task<void> {
            fenn.reload();
            // The window's model reads on a worker: the update decides from what it found.
            if (fenn.scanning())
                co_await qCoro(&fenn, &Fenn::reloaded);
        },
        .update = [&fenn, &updater](const Varn& varn) -> QCoro::Task<void> {
            // The updater shows how it ended, in the app's job.
            co_await updater.update(varn, fenn);
        },
    };
}

UrlEvents::UrlEvents(QList<Varn> catalogue, QString siteHost, Actions actions, QObject* parent)
    : QObject(parent)
    , m_catalogue(std::move(catalogue))
    , m_siteHost(std::move(siteHost))
    , m_actions(std::move(actions))
{
}

void UrlEvents::open(const QString& link)
{
    m_waiting.append(link);
    if (!m_busy)
        answerAll();
}

QCoro::Task<void> UrlEvents::answerAll()
{
    m_busy = true;
    QPointer<UrlEvents> self(this);
    while (!m_waiting.isEmpty()) {
        const QString link = m_waiting.takeFirst();
        const auto varn = UpdateLink::target(link, m_catalogue);
        if (!varn)
            continue; // not an update link: nothing to ask, nothing to do
        const int answer = co_await ModalAlert::ask(UpdateLink::question(*varn, m_siteHost));
        if (!self)
            co_return;
        if (answer == 0)
            checkReloadUpdate(m_actions, *varn);
    }
    m_busy = false;
    Q_EMIT idle();
}
