#include "ui/Fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>

namespace Fonts {

namespace {

struct Face {
    QString family;
    QString style;
    QFont::Weight weight;
};

Face faceOf(Role role)
{
    switch (role) {
    case Role::Display:
        return {QStringLiteral("Anton"), QStringLiteral("Regular"), QFont::Normal};
    case Role::Text:
        return {QStringLiteral("Archivo"), QStringLiteral("SemiBold"), QFont::DemiBold};
    case Role::Mono:
        break;
    }
    return {QStringLiteral("IBM Plex Mono"), QStringLiteral("Medium"), QFont::Medium};
}

// Qt measures point sizes at 96 logical dots per inch on this platform, while
// the window's sizes are in device-independent pixels.
constexpr double pointsPerPixel = 72.0 / 96.0;

} // namespace

QString family(Role role)
{
    return faceOf(role).family;
}

QString style(Role role)
{
    return faceOf(role).style;
}

QStringList candidates(const QString& folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return {};
    QStringList files;
    // No name filter: QDir's wildcards ignore case on some platforms, and the
    // rule here is the exact ending.
    const QStringList entries = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.endsWith(QStringLiteral(".ttf"), Qt::CaseSensitive) && entry.size() > 4)
            files.append(dir.filePath(entry));
    }
    return files;
}

QString sourceResources(const char* compiledFile)
{
    QString path = QDir::fromNativeSeparators(QString::fromLocal8Bit(compiledFile));
    for (int i = 0; i < 3; ++i) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return {};
        path.truncate(slash);
    }
    return path + QStringLiteral("/Resources");
}

QStringList registerAll(const QString& bundleResources, const QString& sourceResources)
{
    QStringList registered;
    QStringList names;
    for (const QString& resources : {bundleResources, sourceResources}) {
        if (resources.isEmpty())
            continue;
        for (const QString& file : candidates(resources + QStringLiteral("/Fonts"))) {
            // The same face from the second folder would only be a duplicate.
            const QString name = QFileInfo(file).fileName();
            if (names.contains(name))
                continue;
            if (QFontDatabase::addApplicationFont(file) >= 0) {
                registered.append(file);
                names.append(name);
            }
        }
    }
    QGuiApplication::setFont(text(13));
    return registered;
}

bool available(Role role)
{
    const Face wanted = faceOf(role);
    return QFontDatabase::families().contains(wanted.family)
        && QFontDatabase::styles(wanted.family).contains(wanted.style);
}

QFont face(Role role, double points)
{
    const Face wanted = faceOf(role);
    QFont font(wanted.family);
    // Family and style both named: a system family of the same name (or one
    // that fontconfig thinks close) must not stand in for the bundled face.
    font.setStyleName(wanted.style);
    font.setWeight(wanted.weight);
    font.setPointSizeF(points * pointsPerPixel);
    font.setKerning(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace Fonts
