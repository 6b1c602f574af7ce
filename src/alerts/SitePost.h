#pragma once

#include "platform/Result.h"
#include "web/Site.h"

#include <QJsonObject>
#include <QUrl>

#include <QCoroTask>

#include <chrono>

// One JSON POST to the maker's site, through the site's web client (its
// redirects stay on the site; its TLS trusts the system's roots plus the
// site's extra CA). Never throws to its caller: a failed transfer, a refused
// redirect or an answer that is not a JSON object each give their reason.
class SitePost {
public:
    static constexpr std::chrono::seconds timeout{20};

    // Arguments by value: the caller's temporaries are gone when this resumes.
    static QCoro::Task<Result<QJsonObject>> post(Site site, QUrl url, QJsonObject body);
};
