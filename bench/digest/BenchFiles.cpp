#include "BenchFiles.h"

#include "Bench.h"

#include <QDir>

namespace {

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString made(const QString& folder)
{
    Bench::require(QDir().mkpath(folder), QStringLiteral("cannot create ") + folder);
    return folder;
}

} // namespace

std::filesystem::path BenchFiles::bigFile(const QString& name, std::uint64_t bytes)
{
    const QString path = m_folder + QLatin1Char('/') + name;
    m_filler.write(path, bytes);
    return fsPath(path);
}

std::filesystem::path BenchFiles::bundle(const QString& name, int files, std::uint64_t bytes)
{
    const QString root = m_folder + QLatin1Char('/') + name + QStringLiteral(".app");
    made(root + QStringLiteral("/Contents/MacOS"));
    m_filler.write(root + QStringLiteral("/Contents/Info.plist"), 1200);
    // About four fifths of the bytes in 1% of the files (binaries, frameworks, big
    // assets), the rest in many small resources: the shape of a creative app.
    const int large = files / 100;
    const std::uint64_t largeBytes = bytes * 4 / 5;
    const std::uint64_t smallBytes = bytes - largeBytes;
    const int small = files - large - 1;
    for (int i = 0; i < large; ++i) {
        const QString folder = made(root + QStringLiteral("/Contents/Frameworks/Kit%1.framework").arg(i));
        m_filler.write(folder + QStringLiteral("/Kit"), largeBytes / std::uint64_t(large), Filler::Kind::Incompressible,
                       Filler::executable);
        Bench::require(QFile::link(QStringLiteral("Kit"), folder + QStringLiteral("/Current")),
                       QStringLiteral("cannot link in ") + folder);
    }
    // Sizes spread between half and one and a half times the average.
    const std::uint64_t average = smallBytes / std::uint64_t(small);
    for (int i = 0; i < small; ++i) {
        const QString folder = made(root + QStringLiteral("/Contents/Resources/group%1").arg(i % 40));
        m_filler.write(folder + QStringLiteral("/asset%1.bin").arg(i), average / 2 + std::uint64_t(i) * 7919 % (average + 1));
    }
    return fsPath(root);
}
