#pragma once

#include "web/Site.h"

#include <QImage>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

// The phone-alerts token and the maker's alerts service. The token lives in
// "<Application Support>/Varn Fenn/notify.json", where the family's apps find
// it; its place and form must not change. Nothing here reports an error to
// its caller, and nothing here ever writes the token to a log.
namespace PhoneAlerts {

// Where a failed revoke is noted; the system log unless a test listens.
using Log = std::function<void(const QString& message)>;
void systemLog(const QString& message);

// The token file inside the given Application Support folder.
QString file(const QString& appSupport);

// The stored token, read afresh at every call; nothing when the file is
// missing, unreadable, not a JSON object, or its "token" member is not a
// string of exactly 32 characters.
std::optional<QString> token(const QString& appSupport);

// The stored token, or a new one that is stored and returned. A token that
// could not be stored is still returned (and replaced at the next call).
QString enable(const QString& appSupport);

// Sends a line to the phones paired with the token; the number of phones
// reached, 0 without a token, answer or count.
QCoro::Task<int> send(QString appSupport, Site site, QString title, QString body);

// Asks the site to forget the token and removes the file in every case; a
// revoke that did not go through is noted in `log`.
QCoro::Task<void> disable(QString appSupport, Site site, Log log = systemLog);

// The page of the site that pairs a phone with the token.
QUrl pairingAddress(const Site& site, const QString& token);

// The QR code of `text` (error correction M), 8 pixels a module, black on
// white, no quiet zone; nothing when the text does not fit a QR code.
std::optional<QImage> qr(const QString& text);

} // namespace PhoneAlerts
