#pragma once

// The window's setup for tests: the cards and the header on the rig's
// machine and the test site, links to the browser recorded in `browsed`.

#include "Rig.h"
#include "SiteProcess.h"
#include "ui/AppMark.h"
#include "ui/FennView.h"

inline FennView::Setup viewSetup(Rig& rig, UpdateSite& site, QList<QUrl>& browsed, QStringList arguments)
{
    const auto browse = [&browsed](const QUrl& url) { browsed.append(url); };
    return {
        .card = {.workspace = rig.workspace,
                 .resources = QStringLiteral(VF_SOURCE_DIR "/Resources"),
                 .site = site.base(),
                 .browse = browse},
        .header = {.site = site.base(), .appSupport = rig.places.appSupport, .icon = AppMark::icon(), .browse = browse},
        .alerts = {.appSupport = rig.places.appSupport,
                   .site = {.baseURL = site.base(),
                            .host = site.host(),
                            .keys = {},
                            .extraCA = SiteProcess::tlsPem(QStringLiteral("ca.pem"))}},
        .arguments = std::move(arguments),
    };
}
