/*
 * Prepares a folder in which the demo can run and reuses as much of the last run as still fits.
 * prepare() claims the folder, compares a fingerprint of the inputs with the one saved in
 * world.json, and makes the site and the user's machine again where needed. The running copy of
 * Varn Fenn is put in place last, on each successful pass. A step that fails stops the rest and
 * leaves its reason in m_error.
 */
#include "DemoWorld.h"

#include "BundleMaker.h"
#include "DemoHome.h"
#include "MakerSite.h"
#include "SampleApp.h"

#include "platform/BundleInfo.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <cstdio>
#include <utility>

namespace {

// Raise when the world's layout or contents change, so that old worlds are made again.
constexpr int worldFormat = 3;

// The marker is what later allows the folder to be cleared; renaming it makes existing worlds look
// like foreign folders, which claim() refuses.
const QString marker = QStringLiteral(".varnfenn-demo");
const QString stampFile = QStringLiteral("world.json");
const QString varnFennBundle = QDir::cleanPath(QStringLiteral(VF_VARNFENN_BUNDLE));

// The family as the demo plays it; each is listed under its executable's name.
SampleApp familyApp(const QString& name, const QString& accent, const QString& version, const QString& build,
                    int minMacOS, const QString& notes, int megabytes)
{
    // Bundle identifier, URL scheme and icon file all follow from the name: "Orvane" gives
    // com.varnfenn.Orvane, orvane and orvane.png.
    return SampleApp{.name = name,
                     .bundleID = QStringLiteral("com.varnfenn.") + name,
                     .version = version,
                     .build = build,
                     .minMacOS = minMacOS,
                     .notes = notes,
                     .scheme = name.toLower(),
                     .accent = accent,
                     .icon = QStringLiteral(VF_APP_ICONS "/") + name.toLower() + QStringLiteral(".png"),
                     .megabytes = megabytes};
}

SampleApp orvane()
{
    return familyApp(QStringLiteral("Orvane"), QStringLiteral("#B9EE79"), QStringLiteral("2.1"), QStringLiteral("210"),
                     14, QStringLiteral("Cuts land on the downbeat, even in half-time drops."), 24);
}

SampleApp kestrum()
{
    // This is the release on the site; buildMachine() installs the same app as 1.4 (140), so there
    // is an update to find.
    return familyApp(QStringLiteral("Kestrum"), QStringLiteral("#F0564A"), QStringLiteral("2.0"), QStringLiteral("200"),
                     14, QStringLiteral("Clips export in the background while you pick the next drop."), 18);
}

SampleApp lunavo()
{
    // The system version asked for here is 26, where the other two ask for 14.
    return familyApp(QStringLiteral("Lunavo"), QStringLiteral("#5B9BFF"), QStringLiteral("1.0"), QStringLiteral("100"),
                     26, QStringLiteral("The first release."), 12);
}

QString fileStamp(const QString& path)
{
    const QFileInfo info(path);
    // Size and time stand in for the content, which is never read: 5000 bytes changed at second
    // 1700000000 give "5000@1700000000".
    return QString::number(info.size()) + QLatin1Char('@') + QString::number(info.lastModified().toSecsSinceEpoch());
}

} // namespace

// The path is made absolute at once, so a later change of working directory doesn't move the
// world.
DemoWorld::DemoWorld(QString root, QString site) : m_root(QDir(root).absolutePath()), m_site(std::move(site)) {}

bool DemoWorld::prepare(bool freshHome)
{
    if (!claim())
        return false;
    const QJsonObject wanted = fingerprint();
    QFile stamp(m_root + QLatin1Char('/') + stampFile);
    // A missing, unreadable or damaged stamp yields no match, so the world is made again.
    const bool current = stamp.open(QIODevice::ReadOnly) && QJsonDocument::fromJson(stamp.readAll()).object() == wanted;
    stamp.close();

    if (!current) {
        // The old stamp goes before the site is touched. If the build breaks off halfway, the next
        // run finds no stamp and starts again instead of trusting a partial world.
        QFile::remove(stamp.fileName());
        if (!buildSite())
            return false;
    }
    // The user's machine (home, Applications, temporary files) starts over
    // with a new site, or when asked; otherwise it is as the last run left it.
    if (!current || freshHome || !QFileInfo::exists(m_root + QStringLiteral("/home"))) {
        if (!buildMachine())
            return false;
    } else {
        say(QStringLiteral("keeping the demo home of the last run (delete ") + m_root + QStringLiteral(" to start over)"));
    }
    // The new stamp is written only after both site and machine are made, since it vouches for
    // both.
    if (!current) {
        QSaveFile out(stamp.fileName());
        const QByteArray bytes = QJsonDocument(wanted).toJson();
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            m_error = QStringLiteral("cannot write ") + stamp.fileName();
            return false;
        }
    }
    // This has to follow buildMachine(), which empties the system folder the copy goes into.
    return installVarnFenn();
}

// Only a folder that is empty or already a demo world is ever cleared.
bool DemoWorld::claim()
{
    const QDir root(m_root);
    // Hidden entries count as content too, so a folder holding only dotfiles is refused unless the
    // marker is among them.
    if (root.exists() && !root.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
        && !QFileInfo::exists(root.filePath(marker))) {
        m_error = m_root + QStringLiteral(" is not empty and is no demo world; not touching it");
        return false;
    }
    // Opening the file for writing is enough to create it; the marker stays empty, as only its
    // existence is tested.
    QFile file(root.filePath(marker));
    if (!QDir().mkpath(m_root) || !file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot make ") + m_root;
        return false;
    }
    return true;
}

// What the world is made from; any change makes the world again.
QJsonObject DemoWorld::fingerprint() const
{
    const auto info = BundleInfo::read(varnFennBundle);
    // The key counts by its path and the bundle by version and build, while the sample program
    // counts by size and time, so rebuilding that program makes a new world.
    return {{QStringLiteral("format"), worldFormat},
            {QStringLiteral("site"), m_site},
            {QStringLiteral("key"), QStringLiteral(VF_PRIMARY_KEY)},
            {QStringLiteral("varnfenn"), info ? info->version().value_or(QString()) + QLatin1Char('/')
                                                    + info->build().value_or(QString())
                                              : QString()},
            {QStringLiteral("sampleApp"), fileStamp(QStringLiteral(VF_SAMPLE_APP))}};
}

bool DemoWorld::buildSite()
{
    say(QStringLiteral("making the maker's site: Orvane, Kestrum, Lunavo and a newer Varn Fenn, sealed, packed, "
                       "listed in a signed manifest"));
    MakerSite site(m_root + QStringLiteral("/site"), m_root + QStringLiteral("/staging"), QUrl(m_site),
                   MakerSite::Tools{.keyFile = QStringLiteral(VF_PRIMARY_KEY),
                                    .sampleProgram = QStringLiteral(VF_SAMPLE_APP)});
    const QString issued = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    // Once a step has failed, "made" stays false and the remaining calls are skipped, so the error
    // read below belongs to the first failure.
    bool made = site.clear();
    // Each app is listed under its lower-case name, such as "orvane".
    for (const SampleApp& app : {orvane(), kestrum(), lunavo()})
        made = made && site.publish(app.executable(), app);
    if (!made
        || !site.publishNewer(QStringLiteral("varnfenn"), varnFennBundle,
                              QStringLiteral("A newer Varn Fenn, built for the demo."))
        || !site.writeManifest(issued)) {
        m_error = site.error();
        return false;
    }
    // Staging is needed only while the releases are made; failing to delete it doesn't fail the
    // build.
    QDir(m_root + QStringLiteral("/staging")).removeRecursively();
    return true;
}

bool DemoWorld::buildMachine()
{
    say(QStringLiteral("making the demo home: Kestrum 1.4 installed, nights and episodes"));
    // The home isn't in this list because DemoHome::build() clears it itself.
    for (const QString& folder : {QStringLiteral("/system"), QStringLiteral("/tmp"), QStringLiteral("/crash-reports")}) {
        if (!QDir(m_root + folder).removeRecursively() || !QDir().mkpath(m_root + folder)) {
            m_error = QStringLiteral("cannot clear ") + m_root + folder;
            return false;
        }
    }
    DemoHome home(m_root + QStringLiteral("/home"));
    // The thumbnails take their colours from the apps' own accents, so changing an accent above
    // changes the pictures too.
    const DemoProjects::Lights lights{QColor::fromString(orvane().accent), QColor::fromString(kestrum().accent),
                                      QColor::fromString(lunavo().accent)};
    // Only version and build are replaced in the copy; name, identifier and the rest stay those of
    // the release, so both are the same app.
    if (!home.build(kestrum().at(QStringLiteral("1.4"), QStringLiteral("140")), QDateTime::currentDateTime(), lights)) {
        m_error = home.error();
        return false;
    }
    return true;
}

// The copy that runs is always the build's own, fresh: an update installed
// in the window replaces this copy, never the build's.
bool DemoWorld::installVarnFenn()
{
    const Result<void> copied =
        BundleMaker::copy(varnFennBundle, m_root + QStringLiteral("/system/Applications/Varn Fenn.app"));
    if (!copied) {
        m_error = copied.error().description;
        return false;
    }
    return true;
}

void DemoWorld::say(const QString& line) const
{
    std::printf("demo: %s\n", line.toUtf8().constData());
    // Flushing shows the line before the slow work it announces, even when the output is a pipe
    // and would be held back.
    std::fflush(stdout);
}
