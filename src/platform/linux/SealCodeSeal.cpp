/*
 * Turns the bundle seal's verdict into a Result: empty when the seal passes with the trusted keys,
 * otherwise an error carrying the seal's reason, or a stock phrase when it gives none.
 */
#include "platform/linux/SealCodeSeal.h"

#include "fennkit/BundleSeal.h"

#include <QFile>

Result<void> SealCodeSeal::verify(const QString& bundlePath) const
{
    const std::filesystem::path bundle(QFile::encodeName(bundlePath).toStdString());
    const SealResult result = BundleSeal::verify(bundle, m_trustedKeys);
    if (result.passed)
        return {};
    // The tool's name stays in the messages: the updater reports "codesign".
    const std::string reason = result.reason.empty() ? std::string("the seal doesn't hold") : result.reason;
    return PlatformError{QStringLiteral("codesign: ") + QString::fromStdString(reason)};
}
