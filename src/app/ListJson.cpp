/*
 * Builds the list run's JSON from the model: document() looks up each catalogue entry among the
 * installed copies, then adds nights and episodes through projects(). RunJson decides the shape of
 * the single values.
 */
#include "app/ListJson.h"

#include "app/RunJson.h"
#include "catalogue/Fenn.h"

#include <QJsonArray>

namespace ListJson {

namespace {

QJsonArray projects(const QList<Project>& list)
{
    QJsonArray array;
    for (const Project& project : list)
        array.append(RunJson::project(project));
    return array;
}

} // namespace

QByteArray document(const Fenn& fenn)
{
    QJsonArray apps;
    for (const Varn& varn : fenn.catalogue()) {
        // An app without a copy keeps its place in the array with "installed" null, so there is
        // one entry for each catalogue entry.
        const auto copy = fenn.installed().constFind(varn.id);
        apps.append(QJsonObject{
            {QStringLiteral("id"), varn.id},
            {QStringLiteral("name"), varn.name},
            {QStringLiteral("installed"),
             RunJson::installed(copy != fenn.installed().cend() ? std::optional(*copy) : std::nullopt)}});
    }
    return RunJson::document(QJsonObject{{QStringLiteral("run"), QStringLiteral("list")},
                                         {QStringLiteral("apps"), apps},
                                         {QStringLiteral("nights"), projects(fenn.nights())},
                                         {QStringLiteral("episodes"), projects(fenn.episodes())}});
}

} // namespace ListJson
