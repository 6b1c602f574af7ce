/*
 * Builds a synthetic app bundle on disk and turns it into a signed release by running the release
 * tool as a child process. The path writeBundle returns goes to seal and then to pack, and the
 * JSON entry that pack returns goes to publish, which wraps it in a manifest and signs that with
 * the same key file the seal used. Failure shows in the return value (false, a null string or an
 * empty object), while the reason goes into one shared string that lastError hands out.
 */
#include "BenchRelease.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

#include <algorithm>
#include <optional>
#include <vector>

namespace BenchRelease {

namespace {

// Built on first use and shared by every function here. A later success does not clear it, so it
// means something only right after a failed call.
QString& errorText()
{
    static QString text;
    return text;
}

bool fail(const QString& why)
{
    errorText() = why;
    return false;
}

// The counterpart of fail for functions that return a path: the null string marks the failure.
QString none(const QString& why)
{
    errorText() = why;
    return {};
}

// Pseudo-random content: large files incompressible (like compiled code and
// media after compression), small ones text-like, so expansion both copies
// stored data and inflates.
class Filler {
public:
    // Creates or replaces the file and writes it in chunks of at most 4 MiB, so memory stays
    // bounded however large it is. Zero bytes gives an empty file. The mode is set explicitly at
    // the end, so the process's umask does not shape it.
    bool write(const QString& path, std::uint64_t bytes, bool textLike, QFile::Permissions mode)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(file.errorString() + QStringLiteral(": ") + path);
        constexpr std::uint64_t chunk = 4 * 1024 * 1024;
        std::vector<std::uint64_t> words(chunk / sizeof(std::uint64_t));
        while (bytes > 0) {
            const std::uint64_t size = std::min(bytes, chunk);
            fill(words, size, textLike);
            if (file.write(reinterpret_cast<const char*>(words.data()), qint64(size)) != qint64(size))
                return fail(file.errorString() + QStringLiteral(": ") + path);
            bytes -= size;
        }
        file.close();
        return file.setPermissions(mode) || fail(QStringLiteral("cannot set the mode of ") + path);
    }

private:
    // A xorshift step. The state must never be zero, since zero would only produce zeros. It
    // starts from a fixed seed and runs on from file to file, so the same sequence of writes
    // repeats the same bytes in every run, while files within one bundle differ.
    std::uint64_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }

    void fill(std::vector<std::uint64_t>& words, std::uint64_t size, bool textLike)
    {
        // Rounded up to whole words: 1001 bytes take 126 words, and the caller writes only the
        // first 1001 bytes. The chunk is a multiple of eight, so this never passes the end of the
        // buffer.
        const std::size_t count = (size + 7) / 8;
        if (!textLike) {
            for (std::size_t i = 0; i < count; ++i)
                words[i] = next();
            return;
        }
        // Words drawn from a small vocabulary: compresses about 3:1.
        static const char* const vocabulary[] = {"frame ", "layer ", "clip ", "track ", "key=", "value ",
                                                 "0.25 ", "1024 ", "\n", "colour ", "beat ", "mix "};
        char* out = reinterpret_cast<char*>(words.data());
        std::size_t at = 0;
        while (at < size) {
            const char* word = vocabulary[next() % std::size(vocabulary)];
            // The second test cuts the last word short, so exactly the requested size is filled.
            for (; *word && at < size; ++word)
                out[at++] = *word;
        }
    }

    std::uint64_t m_state = 0x9E3779B97F4A7C15ull;
};

QString infoPlist(const QString& version, const QString& build)
{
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

// Returns the tool's standard output, which may be empty on success; hence the optional, with
// nullopt for failure. The wait has no time limit because sealing or packing a large bundle can
// take long.
std::optional<QByteArray> run(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(VF_FENN_RELEASE), arguments);
    if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        fail(QStringLiteral("fenn-release ") + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
             + QString::fromUtf8(tool.readAllStandardError()));
        return std::nullopt;
    }
    return tool.readAllStandardOutput();
}

} // namespace

QString writeBundle(const QString& folder, const QString& version, const QString& build, std::uint64_t bytes,
                    int files)
{
    const QString bundle = folder + QLatin1Char('/') + appName + QStringLiteral(".app");
    const QString contents = bundle + QStringLiteral("/Contents");
    if (!QDir().mkpath(contents + QStringLiteral("/MacOS")))
        return none(QStringLiteral("cannot create ") + contents);
    QFile info(contents + QStringLiteral("/Info.plist"));
    const QByteArray plist = infoPlist(version, build).toUtf8();
    if (!info.open(QIODevice::WriteOnly) || info.write(plist) != plist.size())
        return none(QStringLiteral("cannot write ") + info.fileName());
    info.close();

    const auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const auto plain = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QFile run(contents + QStringLiteral("/MacOS/") + appName);
    if (!run.open(QIODevice::WriteOnly) || run.write("#!/bin/sh\nexit 0\n") <= 0)
        return none(QStringLiteral("cannot write ") + run.fileName());
    run.close();
    run.setPermissions(executable);

    Filler filler;
    // Four fifths of the bytes in 1% of the files, the rest in small resources.
    const int large = std::max(1, files / 100);
    // Both counts are at least one because both are divisors below. With 50 files, files / 100 is
    // 0 and becomes 1, leaving 49 small ones.
    const int small = std::max(1, files - large);
    // For 1 GiB in 2000 files: 20 large files of 42949672 bytes each, then 1980 small ones
    // averaging 108458 bytes. The small share is taken from what the large files really use, so it
    // absorbs their rounding.
    const std::uint64_t largeEach = bytes * 4 / 5 / std::uint64_t(large);
    const std::uint64_t smallAverage = (bytes - largeEach * std::uint64_t(large)) / std::uint64_t(small);
    for (int i = 0; i < large; ++i) {
        const QString framework = contents + QStringLiteral("/Frameworks/Kit%1.framework").arg(i);
        if (!QDir().mkpath(framework) || !filler.write(framework + QStringLiteral("/Kit"), largeEach, false, executable))
            return {};
        // The target is relative, so the link still resolves after the bundle is moved or expanded
        // elsewhere.
        if (!QFile::link(QStringLiteral("Kit"), framework + QStringLiteral("/Current")))
            return none(QStringLiteral("cannot link in ") + framework);
    }
    for (int i = 0; i < small; ++i) {
        const QString group = contents + QStringLiteral("/Resources/group%1").arg(i % 40);
        // Sizes spread between half and one and a half times the average.
        const std::uint64_t size = smallAverage / 2 + std::uint64_t(i) * 7919 % (smallAverage + 1);
        // Even-numbered assets are text-like and odd ones random, so the small files mix both
        // kinds.
        if (!QDir().mkpath(group)
            || !filler.write(group + QStringLiteral("/asset%1.bin").arg(i), size, i % 2 == 0, plain))
            return {};
    }
    return bundle;
}

bool seal(const QString& bundle)
{
    return run({QStringLiteral("seal"), bundle, QStringLiteral("--key"), fixture(QStringLiteral("keys/primary.key"))})
        .has_value();
}

// The tool prints the manifest entry as JSON on standard output. A failed run and output that is
// not an object both give an empty object, with the reason recorded.
QJsonObject pack(const QString& bundle, const QString& url, const QString& zip)
{
    const auto printed = run({QStringLiteral("pack"), bundle, QStringLiteral("--url"), url,
                              QStringLiteral("--min-macos"), QStringLiteral("14"), QStringLiteral("-o"), zip});
    if (!printed)
        return {};
    const QJsonDocument entry = QJsonDocument::fromJson(*printed);
    if (!entry.isObject())
        fail(QStringLiteral("fenn-release pack printed no entry"));
    return entry.object();
}

bool publish(const QString& manifest, const QJsonObject& entry)
{
    const QJsonObject list{{QStringLiteral("issued"), QStringLiteral("2025-03-01T12:00:00Z")},
                           {QStringLiteral("apps"), QJsonObject{{appID, entry}}}};
    QFile file(manifest);
    const QByteArray bytes = QJsonDocument(list).toJson();
    if (!QDir().mkpath(QFileInfo(manifest).path()) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes) != bytes.size())
        return fail(QStringLiteral("cannot write ") + manifest);
    // Closing flushes the manifest to the file before the tool, a separate process, opens it.
    file.close();
    return run({QStringLiteral("sign"), manifest, QStringLiteral("--key"), fixture(QStringLiteral("keys/primary.key"))})
        .has_value();
}

QString fixture(const QString& name)
{
    return QStringLiteral(VF_FIXTURES_DIR) + QLatin1Char('/') + name;
}

QString lastError()
{
    return errorText();
}

} // namespace BenchRelease
