#include "updates/IssuedStamp.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>

namespace {

Q_LOGGING_CATEGORY(stampLog, "varnfenn.updates", QtWarningMsg)

const QString key = QStringLiteral("manifestIssued");

const char* statusText(QSettings::Status status)
{
    switch (status) {
    case QSettings::NoError:
        return "no error";
    case QSettings::AccessError:
        return "it can't be read or written";
    case QSettings::FormatError:
        return "it is not a valid preferences file";
    }
    return "unknown status";
}

// Byte order of UTF-8 is the order of code points, the order of stamps.
const QString& later(const QString& a, const QString& b)
{
    return a.toUtf8() < b.toUtf8() ? b : a;
}

} // namespace

IssuedStamp::IssuedStamp(QSettings* store) : m_store(store)
{
    // A new file renamed over the old one, never a write in place: a crash
    // mid-write leaves the old stamp whole, not a shorter (earlier) one.
    if (m_store)
        m_store->setAtomicSyncRequired(true);
}

std::optional<QString> IssuedStamp::stored() const
{
    // Picks up what another run (the window, a --check) recorded meanwhile.
    m_store->sync();
    if (m_store->status() != QSettings::NoError) {
        qCWarning(stampLog, "The stamp of the last update list can't be read from %s: %s",
                  qUtf8Printable(where()), statusText(m_store->status()));
        return std::nullopt;
    }
    if (!m_store->contains(key)) {
        // Nothing is written to the file but the stamp, so a file without
        // one is a damaged one (a lenient reader takes most damage without
        // an error), not a first run.
        if (!QFileInfo::exists(m_store->fileName()))
            return QString();
        qCWarning(stampLog, "The preferences file %s holds no stamp of the last update list", qUtf8Printable(where()));
        return std::nullopt;
    }
    const QVariant value = m_store->value(key);
    if (value.typeId() != QMetaType::QString) {
        qCWarning(stampLog, "The stamp of the last update list in %s is not a text (%s)", qUtf8Printable(where()),
                  value.isValid() ? value.typeName() : "an invalid value");
        return std::nullopt;
    }
    return value.toString();
}

std::optional<QString> IssuedStamp::read()
{
    if (!m_store)
        return m_known;
    const auto fromStore = stored();
    if (!fromStore) {
        // What this process read or recorded before still holds for it.
        if (!m_known.isEmpty())
            return m_known;
        return std::nullopt;
    }
    m_known = later(m_known, *fromStore);
    return m_known;
}

bool IssuedStamp::write(const QString& issued)
{
    m_known = later(m_known, issued);
    if (!m_store)
        return true;
    if (const auto fromStore = stored(); fromStore && later(*fromStore, issued) != issued)
        return true; // a later one is there already
    m_store->setValue(key, m_known);
    m_store->sync();
    if (m_store->status() != QSettings::NoError) {
        qCWarning(stampLog, "The stamp %s of the update list can't be recorded in %s: %s",
                  qUtf8Printable(issued), qUtf8Printable(where()), statusText(m_store->status()));
        return false;
    }
    return true;
}

QString IssuedStamp::unreadable(const QString& host) const
{
    return QStringLiteral("Varn Fenn can't read its record of the last update list it took (") + where()
           + QStringLiteral("), so it can't tell whether the list from ") + host
           + QStringLiteral(" is older and ignores it.");
}

QString IssuedStamp::unrecorded(const QString& host) const
{
    return QStringLiteral("The update list from ") + host + QStringLiteral(" was taken, but Varn Fenn couldn't record it (")
           + where() + QStringLiteral("), so after a restart an older list could be taken again.");
}

QString IssuedStamp::where() const
{
    return m_store ? m_store->fileName() : QString();
}
