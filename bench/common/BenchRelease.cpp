/*
 * Builds a synthetic app bundle on disk and runs the release tool over it as a child process. The
 * steps feed each other: the bundle is written, sealed and packed into a zip, and the entry that
 * pack prints goes into the manifest that publish writes and signs. Nothing is kept in memory
 * between calls; state passes through the files and the returned entry. A failed step surfaces as
 * an exception from Bench::require or Command::run.
 */
#include "BenchRelease.h"

#include "Bench.h"
#include "Command.h"
#include "Filler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>

namespace BenchRelease {

namespace {

QString infoPlist(const QString& version, const QString& build)
{
    // The multi-argument arg fills both places of %2, so the bundle name and the executable name
    // agree. Values go in unescaped and must hold no XML markup.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\"><dict>\n"
               "<key>CFBundleIdentifier</key><string>%1</string>\n"
               "<key>CFBundleName</key><string>%2</string>\n"
               "<key>CFBundleExecutable</key><string>%2</string>\n"
               "<key>CFBundlePackageType</key><string>APPL</string>\n"
               "<key>CFBundleShortVersionString</key><string>%3</string>\n"
               "<key>CFBundleVersion</key><string>%4</string>\n"
               "</dict></plist>\n")
        .arg(bundleID, appName, version, build);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as a failure, like a failed open.
    Bench::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
                   QStringLiteral("cannot write ") + path);
}

void makeFolder(const QString& path)
{
    // mkpath also succeeds on a folder that exists, which writeBundle relies on when it asks for
    // the same group folder again.
    Bench::require(QDir().mkpath(path), QStringLiteral("cannot create ") + path);
}

QByteArray fennRelease(const QStringList& arguments)
{
    return Command::run(QStringLiteral(VF_FENN_RELEASE), arguments);
}

} // namespace

QString writeBundle(const QString& folder, const QString& version, const QString& build, std::uint64_t bytes,
                    int files)
{
    const QString bundle = folder + QLatin1Char('/') + appName + QStringLiteral(".app");
    const QString contents = bundle + QStringLiteral("/Contents");
    makeFolder(contents + QStringLiteral("/MacOS"));
    writeFile(contents + QStringLiteral("/Info.plist"), infoPlist(version, build).toUtf8());
    const QString executable = contents + QStringLiteral("/MacOS/") + appName;
    writeFile(executable, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(executable, Filler::executable);

    // One generator serves the whole bundle and runs on from file to file: contents differ between
    // files, yet the same arguments give the same bundle.
    Filler filler;
    // Four fifths of the bytes in 1% of the files, the rest in small resources.
    const int large = std::max(1, files / 100);
    // 2000 files give 20 large and 1980 small. Both counts are at least 1, so the divisions below
    // are defined; files = 1 therefore still makes one of each.
    const int small = std::max(1, files - large);
    // For 1 GiB in 2000 files, each large file gets 42949672 bytes, about 41 MiB.
    const std::uint64_t largeEach = bytes * 4 / 5 / std::uint64_t(large);
    // Taken from what the large files really use, so their rounding loss goes to the small ones:
    // 214748384 bytes over 1980 files average 108458.
    const std::uint64_t smallAverage = (bytes - largeEach * std::uint64_t(large)) / std::uint64_t(small);
    for (int i = 0; i < large; ++i) {
        const QString framework = contents + QStringLiteral("/Frameworks/Kit%1.framework").arg(i);
        makeFolder(framework);
        filler.write(framework + QStringLiteral("/Kit"), largeEach, Filler::Kind::Incompressible, Filler::executable);
        // The target is relative to the link's own folder, so the link still resolves after the
        // bundle is copied elsewhere.
        Bench::require(QFile::link(QStringLiteral("Kit"), framework + QStringLiteral("/Current")),
                       QStringLiteral("cannot link in ") + framework);
    }
    for (int i = 0; i < small; ++i) {
        // Assets go round at most 40 folders: asset41 lands in group1 beside asset1.
        const QString group = contents + QStringLiteral("/Resources/group%1").arg(i % 40);
        // Sizes spread between half and one and a half times the average.
        const std::uint64_t size = smallAverage / 2 + std::uint64_t(i) * 7919 % (smallAverage + 1);
        makeFolder(group);
        // The kinds alternate with i and 40 is even, so each group folder holds a single kind.
        filler.write(group + QStringLiteral("/asset%1.bin").arg(i), size,
                     i % 2 == 0 ? Filler::Kind::TextLike : Filler::Kind::Incompressible);
    }
    return bundle;
}

void seal(const QString& bundle)
{
    fennRelease({QStringLiteral("seal"), bundle, QStringLiteral("--key"), fixture(QStringLiteral("keys/primary.key"))});
}

QJsonObject pack(const QString& bundle, const QString& url, const QString& zip)
{
    const QJsonDocument entry = QJsonDocument::fromJson(
        fennRelease({QStringLiteral("pack"), bundle, QStringLiteral("--url"), url, QStringLiteral("--min-macos"),
                     QStringLiteral("14"), QStringLiteral("-o"), zip}));
    // Output that does not parse gives a null document, so this one test covers both malformed
    // JSON and JSON of another shape.
    Bench::require(entry.isObject(), QStringLiteral("fenn-release pack printed no entry"));
    return entry.object();
}

void publish(const QString& manifest, const QJsonObject& entry)
{
    const QJsonObject list{{QStringLiteral("issued"), QStringLiteral("2025-03-01T12:00:00Z")},
                           {QStringLiteral("apps"), QJsonObject{{appID, entry}}}};
    makeFolder(QFileInfo(manifest).path());
    writeFile(manifest, QJsonDocument(list).toJson());
    // The tool gets only the path, so the manifest must be complete and closed by now; writing it
    // again calls for a new signature.
    fennRelease({QStringLiteral("sign"), manifest, QStringLiteral("--key"), fixture(QStringLiteral("keys/primary.key"))});
}

QString fixture(const QString& name)
{
    return QStringLiteral(VF_FIXTURES_DIR) + QLatin1Char('/') + name;
}

} // namespace BenchRelease
