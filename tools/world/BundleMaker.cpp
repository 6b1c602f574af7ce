#include "BundleMaker.h"

#include "platform/RegularFile.h"

#include "fennkit/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QSaveFile>

namespace BundleMaker {

namespace {

constexpr QFile::Permissions executablePermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
constexpr QFile::Permissions readablePermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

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
    default: {
        const QVariantMap map = value.toMap();
        PlistValue dictionary = PlistValue::of(PlistValue::Kind::dictionary);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            dictionary.set(it.key().toStdString(), valueOf(it.value()));
        return dictionary;
    }
    }
}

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
    QFile::remove(to);
    return QFile::copy(from, to) && QFile::setPermissions(to, permissions);
}

// Incompressible bytes, so that an archive's size and a download's progress
// read like a real app's.
bool writeMedia(const QString& path, const SampleApp& app)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QRandomGenerator random(quint32(qHash(app.name + app.version.value_or(QString()))));
    QList<quint32> chunk(256 * 1024); // 1 MiB
    for (int i = 0; i < app.megabytes; ++i) {
        random.fillRange(chunk.data(), chunk.size());
        const qint64 bytes = chunk.size() * qint64(sizeof(quint32));
        if (file.write(reinterpret_cast<const char*>(chunk.constData()), bytes) != bytes)
            return false;
    }
    return true;
}

} // namespace

QString make(const QString& folder, const QString& name, const QVariantMap& info, Format format)
{
    const QString bundle = folder + QLatin1Char('/') + name + QStringLiteral(".app");
    const QByteArray plist = QByteArray::fromStdString(PropertyList::write(
        valueOf(info), format == Format::Xml ? PropertyList::Format::xml : PropertyList::Format::binary));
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
    QDir(folder + QLatin1Char('/') + app.bundleName()).removeRecursively();
    const QString bundle = make(folder, app.name, sampleInfo(app));
    const QString resources = bundle + QStringLiteral("/Contents/Resources");
    if (bundle.isEmpty() || !QDir().mkpath(resources) || !copyInto(program, app.executableIn(bundle), executablePermissions)
        || !save(resources + QStringLiteral("/quit-delay"), QByteArray::number(app.quitDelay) + '\n'))
        return {};
    if (!app.icon.isEmpty()
        && !copyInto(app.icon, resources + QLatin1Char('/') + app.executable() + QStringLiteral(".png"),
                     readablePermissions))
        return {};
    if (app.megabytes > 0 && !writeMedia(resources + QStringLiteral("/media.bin"), app))
        return {};
    return bundle;
}

bool setStrings(const QString& plist, const QVariantMap& values)
{
    const auto data = RegularFile::read(plist, qint64(PropertyList::maximumSize));
    auto root = data ? PropertyList::parse(std::string_view(data->constData(), std::size_t(data->size()))) : std::nullopt;
    if (!root)
        return false;
    for (auto it = values.begin(); it != values.end(); ++it)
        root->set(it.key().toStdString(), PlistValue::ofText(it.value().toString().toStdString()));
    return save(plist, QByteArray::fromStdString(PropertyList::write(*root)));
}

} // namespace BundleMaker
