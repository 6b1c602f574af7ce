/*
 * Turns QVariant values into a property list, and that list with the files around it into an app
 * bundle on disk. make() builds the bare bundle through valueOf() and save(); sample() adds the
 * program and resources to it, while copy() and setStrings() work on what already exists. No state
 * is kept between calls. Failure comes back as an empty path, false or, from copy(), an error with
 * a message, and what was written up to then stays on disk.
 */
#include "BundleMaker.h"

#include "platform/BundleInfo.h"

#include "platform/RegularFile.h"

#include "fennkit/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace BundleMaker {

namespace {

// Mode 0755: everyone may run the program, only the owner may change it.
constexpr QFile::Permissions executablePermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
constexpr QFile::Permissions readablePermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

// Calls itself for each list item and map value, so nesting follows the input: a map with a list
// of "x" and true gives a dictionary holding an array of a text and a boolean.
PlistValue valueOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return PlistValue::ofText(value.toString().toStdString());
    case QMetaType::Bool: {
        PlistValue flag = PlistValue::of(PlistValue::Kind::boolean);
        flag.boolean = value.toBool();
        return flag;
    }
    case QMetaType::Int:
    case QMetaType::LongLong: {
        PlistValue number = PlistValue::of(PlistValue::Kind::integer);
        // The field is unsigned, so a negative number goes in as its two's complement bits: -1
        // becomes 18446744073709551615.
        number.integer = std::uint64_t(value.toLongLong());
        return number;
    }
    case QMetaType::Double: {
        PlistValue number = PlistValue::of(PlistValue::Kind::real);
        number.real = value.toDouble();
        return number;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        PlistValue array = PlistValue::of(PlistValue::Kind::array);
        for (const QVariant& item : value.toList())
            array.items.push_back(valueOf(item));
        return array;
    }
    // Everything else is read as a map. A type that doesn't convert to one, such as an unsigned
    // int, comes out as an empty dictionary, so callers must keep to the types handled here.
    default: {
        const QVariantMap map = value.toMap();
        PlistValue dictionary = PlistValue::of(PlistValue::Kind::dictionary);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            dictionary.set(it.key().toStdString(), valueOf(it.value()));
        return dictionary;
    }
    }
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a failed write leaves
// the earlier file whole. Empty bytes count as failure, and the folder must already exist.
bool save(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QVariantMap sampleInfo(const SampleApp& app)
{
    QVariantMap info{{QStringLiteral("CFBundleIdentifier"), app.bundleID},
                     {QStringLiteral("CFBundleName"), app.name},
                     {QStringLiteral("CFBundleDisplayName"), app.name},
                     {QStringLiteral("CFBundleVersion"), app.build},
                     {QStringLiteral("CFBundleExecutable"), app.executable()},
                     {QStringLiteral("CFBundlePackageType"), QStringLiteral("APPL")},
                     {QStringLiteral("LSMinimumSystemVersion"), QString::number(app.minMacOS) + QStringLiteral(".0")}};
    // Optional values that are absent leave their key out altogether instead of writing an empty
    // text.
    if (app.version)
        info.insert(QStringLiteral("CFBundleShortVersionString"), *app.version);
    if (!app.scheme.isEmpty()) {
        const QVariantMap urlType{{QStringLiteral("CFBundleURLName"), app.bundleID},
                                  {QStringLiteral("CFBundleURLSchemes"), QStringList{app.scheme}}};
        info.insert(QStringLiteral("CFBundleURLTypes"), QVariantList{urlType});
    }
    if (!app.icon.isEmpty())
        info.insert(QStringLiteral("CFBundleIconFile"), app.executable() + QStringLiteral(".png"));
    if (!app.accent.isEmpty())
        info.insert(QStringLiteral("SampleAccentColor"), app.accent);
    return info;
}

bool copyInto(const QString& from, const QString& to, QFile::Permissions permissions)
{
    // QFile::copy() refuses to overwrite, so an earlier file has to go first. The result is
    // ignored because there may be none.
    QFile::remove(to);
    return QFile::copy(from, to) && QFile::setPermissions(to, permissions);
}

} // namespace

QString make(const QString& folder, const QString& name, const QVariantMap& info, Format format)
{
    const QString bundle = folder + QLatin1Char('/') + name + QStringLiteral(".app");
    const QByteArray plist = QByteArray::fromStdString(PropertyList::write(
        valueOf(info), format == Format::Xml ? PropertyList::Format::xml : PropertyList::Format::binary));
    // Making MacOS makes Contents along the way, which save() needs for Info.plist.
    if (!QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"))
        || !save(bundle + QStringLiteral("/Contents/Info.plist"), plist))
        return {};
    return bundle;
}

QVariantMap info(const QString& bundleID, const QString& version, const QString& build)
{
    return {{QStringLiteral("CFBundleIdentifier"), bundleID},
            {QStringLiteral("CFBundleShortVersionString"), version},
            {QStringLiteral("CFBundleVersion"), build},
            {QStringLiteral("CFBundleExecutable"), QStringLiteral("run")}};
}

QString sample(const QString& folder, const SampleApp& app, const QString& program)
{
    // Removed first, so that an icon or media.bin of an earlier sample doesn't linger in a new one
    // that has none.
    QDir(folder + QLatin1Char('/') + app.bundleName()).removeRecursively();
    const QString bundle = make(folder, app.name, sampleInfo(app));
    const QString resources = bundle + QStringLiteral("/Contents/Resources");
    // The empty path is tested before mkpath(): with no bundle, resources would be
    // "/Contents/Resources", at the root of the disk.
    if (bundle.isEmpty() || !QDir().mkpath(resources)
        || !copyInto(program, app.executableIn(bundle), executablePermissions)
        || !save(resources + QStringLiteral("/quit-delay"), QByteArray::number(app.quitDelay) + '\n'))
        return {};
    if (!app.icon.isEmpty()
        && !copyInto(app.icon, resources + QLatin1Char('/') + app.executable() + QStringLiteral(".png"),
                     readablePermissions))
        return {};
    // The size is worked out in 64 bits, as 2048 megabytes are already 2147483648 bytes, one more
    // than a 32-bit int holds. Name and version make the seed, so releases of one app differ in
    // their noise.
    if (app.megabytes > 0
        && !writeNoise(resources + QStringLiteral("/media.bin"), app.megabytes * qint64(1024 * 1024),
                       quint32(qHash(app.name + app.version.value_or(QString())))))
        return {};
    return bundle;
}

bool writeNoise(const QString& path, qint64 bytes, quint32 seed)
{
    QFile file(path);
    if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QRandomGenerator random(seed);
    QList<quint32> chunk(64 * 1024); // 256 KiB
    // A whole chunk is drawn each time but only what is left gets written: 300000 bytes go out as
    // 262144 and then 37856. After that left is negative and the loop ends; zero bytes give an
    // empty file.
    for (qint64 left = bytes; left > 0; left -= chunk.size() * qint64(sizeof(quint32))) {
        random.fillRange(chunk.data(), chunk.size());
        const qint64 piece = std::min(left, chunk.size() * qint64(sizeof(quint32)));
        if (file.write(reinterpret_cast<const char*>(chunk.constData()), piece) != piece)
            return false;
    }
    return true;
}

Result<void> copy(const QString& bundle, const QString& to)
{
    const std::filesystem::path target = to.toStdString();
    std::error_code error;
    // A target that doesn't exist is no error here. Each later step runs only while the error code
    // is clear, so the message tells of the first failure.
    std::filesystem::remove_all(target, error);
    if (!error)
        std::filesystem::create_directories(target.parent_path(), error);
    if (!error)
        std::filesystem::copy(bundle.toStdString(), target,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                              error);
    if (error)
        return PlatformError{QStringLiteral("cannot copy ") + bundle + QStringLiteral(" to ") + to + QStringLiteral(": ")
                             + QString::fromStdString(error.message())};
    return {};
}

bool setStrings(const QString& plist, const QVariantMap& values)
{
    const auto data = RegularFile::read(plist, qint64(PropertyList::maximumSize));
    auto root = data ? PropertyList::parse(std::string_view(data->constData(), std::size_t(data->size()))) : std::nullopt;
    if (!root)
        return false;
    // Each value is stored as text, whatever its type: the number 7 becomes the text "7".
    for (auto it = values.begin(); it != values.end(); ++it)
        root->set(it.key().toStdString(), PlistValue::ofText(it.value().toString().toStdString()));
    return save(plist, QByteArray::fromStdString(PropertyList::write(*root)));
}

} // namespace BundleMaker

std::optional<QString> BundleMaker::versionAt(const QString& bundle)
{
    const auto info = BundleInfo::read(bundle);
    return info ? info->version() : std::nullopt;
}
