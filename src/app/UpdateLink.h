#pragma once

#include "catalogue/Varn.h"
#include "ui/ModalAlert.h"

#include <QString>

#include <optional>

// An update link such as varnfenn://update?app=orvane: the app of the family
// it asks to install or update, and the question put to the user about it.
namespace UpdateLink {

// The app named by the first "app" query item of a link whose host is exactly
// "update"; nothing for any other text. The scheme, the path and other query
// items play no part.
std::optional<Varn> target(const QString& link, const QList<Varn>& catalogue);

// The host as written in the link (percent-decoded, case kept); nothing without one.
std::optional<QString> host(const QString& link);

ModalAlert::Question question(const Varn& varn, const QString& siteHost);

} // namespace UpdateLink
