/*
 * Writes the model out as text: one line for each catalogue entry, then a section for the nights
 * and one for the episodes. The helpers only add to a list of lines, and report() joins them at
 * the end.
 */
#include "app/ListRun.h"

#include "catalogue/Fenn.h"

#include <QDir>
#include <QStringList>

namespace ListRun {

namespace {

QString appLine(const Varn& varn, const Installed& installed)
{
    const auto it = installed.constFind(varn.id);
    if (it == installed.cend())
        return varn.name + QStringLiteral(" not installed");
    // A copy that is installed but has no known version shows "?", which keeps it apart from "not
    // installed".
    return varn.name + QLatin1Char(' ') + it->version.value_or(QStringLiteral("?")) + QStringLiteral(" at ")
        + QDir::toNativeSeparators(it->path);
}

QString projectLine(const Project& project)
{
    QStringList urls;
    for (const ProjectLink& link : project.links)
        urls.append(link.url.toString(QUrl::FullyEncoded));
    return QStringLiteral("  ") + project.name + QStringLiteral(" | ") + project.detail + QStringLiteral(" | thumb ")
        + (project.hasThumb() ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" | ")
        + urls.join(QLatin1Char(' '));
}

void section(QStringList& lines, const QList<Project>& projects, const QString& label)
{
    // The count comes first even for an empty list, which gives "0 nights" and no project lines.
    lines.append(QString::number(projects.size()) + QLatin1Char(' ') + label);
    for (const Project& project : projects)
        lines.append(projectLine(project));
}

} // namespace

QString report(const Fenn& fenn)
{
    QStringList lines;
    for (const Varn& varn : fenn.catalogue())
        lines.append(appLine(varn, fenn.installed()));
    section(lines, fenn.nights(), QStringLiteral("nights"));
    section(lines, fenn.episodes(), QStringLiteral("episodes"));
    // join() puts line feeds only between lines, so the last one gets its own.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace ListRun
