#include "updates/WayBack.h"

#include "fennkit/Updates.h"
#include "platform/BundleInfo.h"
#include "platform/CodeSeal.h"
#include "platform/Trash.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Whether version a comes after version b in the update list's order.
bool after(const QString& a, const QString& b)
{
    Release release;
    release.version = a.toStdString();
    return Updates::isNewer(release, b.toStdString(), std::nullopt);
}

} // namespace

WayBack WayBack::find(const Trash& trash, const CodeSeal& seal, const QStringList& bundleIDs, const QString& current)
{
    QList<EarlierCopy> earlier;
    for (const TrashedItem& item : trash.items()) {
        // By what it holds, not its name: a Trash numbers a second "Orvane.app"
        // ("Orvane.app-0001"), and the copy goes back under the app's own name.
        const QFileInfo info(item.path);
        if (!info.isDir() || info.isSymLink())
            continue;
        const std::optional<BundleInfo> bundle = BundleInfo::read(item.path);
        if (!bundle || !bundle->identifier() || !bundle->version() || !bundleIDs.contains(*bundle->identifier()))
            continue;
        if (!after(current, *bundle->version()))
            continue;
        earlier.append({item.path, *bundle->identifier(), *bundle->version(), bundle->build().value_or(QString())});
    }
    // The newest version first; of equal ones, the one trashed last (the
    // Trash lists those first).
    std::stable_sort(earlier.begin(), earlier.end(),
                     [](const EarlierCopy& a, const EarlierCopy& b) { return after(a.version, b.version); });
    WayBack found;
    for (const EarlierCopy& copy : earlier) {
        if (seal.verify(copy.path)) {
            found.copy = copy;
            found.unsealed.reset();
            return found;
        }
        if (!found.unsealed)
            found.unsealed = copy.version;
    }
    return found;
}
