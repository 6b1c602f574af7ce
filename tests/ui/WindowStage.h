#pragma once

// The whole window over a real model and updater in a temporary machine, for
// the keyboard and accessibility tests: Kestrum installed, Orvane listed on
// the site (so its card offers the install), Lunavo neither, an update of
// Varn Fenn itself on offer, and as many nights as a test asks for, each
// openable in Kestrum only.

#include "BundleMaker.h"
#include "FontsForTests.h"
#include "Rig.h"
#include "ViewSetup.h"
#include "catalogue/Fenn.h"
#include "ui/AppMark.h"
#include "ui/FennWindow.h"

#include <QDir>
#include <QFile>
#include <QTest>

class WindowStage {
public:
    static FamilyBundleIDs familyIDs()
    {
        return {Rig::bundleIDs(), {QStringLiteral("com.varnfenn.Kestrum")}, {QStringLiteral("com.varnfenn.Lunavo")}};
    }

    WindowStage(UpdateSite& site, int nights)
        : rig(site)
    {
        rig.own = OwnApp{.bundleID = QStringLiteral("com.varnfenn.VarnFenn"), .bundlePath = std::nullopt,
                         .version = QStringLiteral("1.0"), .build = QStringLiteral("100")};
        rig.workspace.locations[QStringLiteral("com.varnfenn.Kestrum")].append(BundleMaker::make(
            rig.places.applications, QStringLiteral("Kestrum"),
            BundleMaker::info(QStringLiteral("com.varnfenn.Kestrum"), QStringLiteral("3.0"), QStringLiteral("300"))));
        for (int i = 0; i < nights; ++i)
            writeNight(i);
        updater = rig.updater();
        fenn = std::make_unique<Fenn>(Varn::all(familyIDs()), rig.workspace);
        window = std::make_unique<FennWindow>(*fenn, *updater,
                                              viewSetup(rig, site, browsed, {QStringLiteral("varnfenn")}));
    }

    // Lists Orvane's release and one of Varn Fenn itself, and checks.
    bool list()
    {
        const QByteArray archive = rig.archive(Rig::bundleID(), QStringLiteral("2.1"), QStringLiteral("210"));
        Release orvane = rig.release(archive);
        Release self = orvane;
        self.version = "1.2";
        self.bundleID = "com.varnfenn.VarnFenn";
        rig.site.publish(Manifest{.issued = "2025-03-01T10:00:00Z", .apps = {{"orvane", orvane}, {"varnfenn", self}}});
        return finish(updater->check()) && !updater->problem();
    }

    // Shows the window and waits until it has the keyboard.
    bool show()
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    FennView& view() const { return window->view(); }

    Rig rig;
    std::unique_ptr<Updater> updater;
    std::unique_ptr<Fenn> fenn;
    QList<QUrl> browsed;
    std::unique_ptr<FennWindow> window;

private:
    void writeNight(int i)
    {
        // Newest first in the grid: night 0 is the newest.
        const QString path = rig.places.appSupport + QStringLiteral("/Orvane/Projects/night-%1.meta.json").arg(i);
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("{\"id\":\"night-" + QByteArray::number(i) + "\",\"name\":\"Night " + QByteArray::number(i)
                       + "\",\"modified\":" + QByteArray::number(1700000000000LL - i * 60000LL) + "}");
    }
};
