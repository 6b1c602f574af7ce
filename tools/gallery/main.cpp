// The widget gallery: builds every state of the app and project cards, with
// real models, and writes them side by side at 1x and 2x into one PNG.
//
//   gallery --out cards.png

#include "MachineFolders.h"
#include "MakerSite.h"
#include "Pictures.h"
#include "Scene.h"
#include "Sheet.h"

#include "ui/Fonts.h"
#include "ui/ProjectCard.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QCommandLineParser>
#include <QEnterEvent>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <cstdio>
#include <deque>

namespace {

// A release the list names but the site doesn't hold: the cards only show it.
QJsonObject release(const QString& version, qint64 size, int minMacOS, const QString& notes)
{
    // The digest is 64 letters, the length of a SHA-256 in hex, because nothing is downloaded to
    // compare with it.
    return {{QStringLiteral("version"), version},
            {QStringLiteral("build"), QStringLiteral("1")},
            {QStringLiteral("url"), QStringLiteral("https://localhost/releases/none.zip")},
            {QStringLiteral("size"), size},
            {QStringLiteral("sha256"), QString(64, QLatin1Char('a'))},
            {QStringLiteral("bundleID"), QStringLiteral("com.varnfenn.app")},
            {QStringLiteral("minMacOS"), minMacOS},
            {QStringLiteral("notes"), notes}};
}

Project project(const QString& name, const QString& detail, QByteArray thumb, bool missing, QList<ProjectLink> links)
{
    Project made;
    made.id = name;
    made.name = name;
    // The time is local, so the number of seconds depends on the time zone the gallery runs in.
    made.modified = double(QDateTime(QDate(2025, 3, 14), QTime(21, 30)).toSecsSinceEpoch());
    made.detail = detail;
    made.thumb = std::move(thumb);
    made.missing = missing;
    made.links = std::move(links);
    return made;
}

ProjectLink link(const QString& varn)
{
    return {varn, QUrl(varn + QStringLiteral("://open?project=x"))};
}

// Lets the workers (thumbnails, icons) finish and their results arrive.
void settle()
{
    // One round isn't enough: a result delivered by processEvents can start new work in the pool,
    // which the next round waits for. The fixed count bounds the number of rounds, but each wait
    // has no timeout, so a worker that never ends would hang the gallery.
    for (int i = 0; i < 20; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

// Renders the widget at the given number of pixels per point. With ratio 2, a widget 100 points
// wide gives an image 200 pixels wide, and the device pixel ratio lets the widget still paint in
// points, so text and lines are drawn sharper instead of being scaled up.
QImage shot(QWidget& widget, double ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn over it.
    image.fill(Theme::bg0());
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

void report(const char* role, Fonts::Role which)
{
    // QFontInfo tells which font was really matched, which can differ from the one asked for, so a
    // fallback shows up by name in the output.
    const QFontInfo info(Fonts::face(which, 13));
    std::printf("%-8s %s %s (%s)\n", role, qPrintable(info.family()), qPrintable(info.styleName()),
                Fonts::available(which) ? "bundled face registered" : "NOT REGISTERED, fallback");
}

} // namespace

int main(int argc, char* argv[])
{
    // Headless unless told otherwise, and at 2x so pictures are decoded for the larger shot.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    // Both variables must be set by now, because Qt picks the platform plugin and the scale while
    // the application object is built.
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("The PNG to write."), QStringLiteral("file")});
    parser.process(app);
    // Wrong usage ends with 2; a site that doesn't start or a file that can't be written ends with
    // 1.
    if (!parser.isSet(QStringLiteral("out"))) {
        std::fprintf(stderr, "gallery: --out=<file.png> is needed\n");
        return 2;
    }

    Fonts::registerAll(QString(), QStringLiteral(VF_SOURCE_DIR "/Resources"));
    report("display", Fonts::Role::Display);
    report("text", Fonts::Role::Text);
    report("mono", Fonts::Role::Mono);

    // The maker's site: a list signed by the release tool with the TEST-ONLY
    // key, served by fenn-site on a loopback port; each machine's folders
    // and the installs' locks in a temporary folder of the gallery's.
    QTemporaryDir scratch;
    const QString runtime = scratch.path() + QStringLiteral("/run");
    MachineFolders::makePrivate(runtime);
    // Set before the site and the first scene exist, so that nothing made later picks up the
    // user's own runtime folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    MakerSite site(scratch.path() + QStringLiteral("/site"), scratch.path() + QStringLiteral("/staging"),
                   MakerSite::Tools{.keyFile = QStringLiteral(VF_KEYS_DIR "/primary.key"),
                                    .sampleProgram = {}});
    const QString longNotes = QStringLiteral(
        "Beat grids now follow tempo changes inside a track. Exports keep cue colours, the waveform draws twice as "
        "fast on long sets, and a dozen small fixes to the library, the mixer and the recorder.");
    // Only Orvane and Kestrum are listed. Lunavo is left out on purpose: the "get (not listed)"
    // card below needs an app the list doesn't name.
    site.list(QStringLiteral("orvane"), release(QStringLiteral("2.1"), 84'000'000, 14, longNotes));
    site.list(QStringLiteral("kestrum"),
              release(QStringLiteral("3.0"), 149'999'999, 14, QStringLiteral("Clip export in 4K.")));
    // The order matters: the manifest is written after both releases are listed and before the
    // site starts, and the first failure skips the rest.
    if (!scratch.isValid() || !site.writeManifest(QStringLiteral("2025-03-01T10:00:00Z")) || !site.start()) {
        std::fprintf(stderr, "gallery: the local site didn't start: %s\n", qPrintable(site.error()));
        return 1;
    }

    // The indexes rely on the order in which Varn::all returns the apps. The references point into
    // this list, so it has to stay alive and unchanged while they are used.
    const QList<Varn> catalogue = Scene::catalogue();
    const Varn& orvane = catalogue[0];
    const Varn& kestrum = catalogue[1];
    const Varn& lunavo = catalogue[2];
    Varn longName = kestrum;
    longName.name = QStringLiteral("Kestrum Studio Professional");

    // A deque, because adding at its end leaves the existing scenes where they are. The references
    // returned below and the cards built on earlier scenes would break if the elements moved, as
    // they can in a vector.
    std::deque<Scene> scenes; // each card's own machine, alive while it is shown
    // Makes a machine with the given apps, all in the same version. An empty version installs
    // bundles without one, and list = false leaves the updater without a fetched list.
    const auto scene = [&](const QStringList& installed = {}, const QString& version = QStringLiteral("1.0"),
                           bool list = true, int systemMajor = 26) -> Scene& {
        Scene& made = scenes.emplace_back(site, systemMajor);
        for (const QString& id : installed)
            made.install(id, version.isEmpty() ? std::nullopt : std::optional(version));
        // A failed check is only reported; the sheet is still made, with that card showing its
        // state without a list.
        if (list && !made.check())
            std::fprintf(stderr, "gallery: a check failed: %s\n", qPrintable(made.updater->problem().value_or(QString())));
        return made;
    };

    constexpr int cardWidth = 300;
    // Declared after the scenes, so it is destroyed before them, together with the cards it owns,
    // which were built on the scenes' updaters and app lists.
    Sheet sheet(4);
    sheet.section(QStringLiteral("App cards"));
    // The installed 3.0 equals the listed 3.0, so there is nothing to update. The next card has
    // 1.0 installed against a listed 2.1.
    sheet.add(QStringLiteral("open"), scene({QStringLiteral("kestrum")}, QStringLiteral("3.0")).card(kestrum, 2),
              cardWidth);
    sheet.add(QStringLiteral("update, notes cut at 3 lines"), scene({QStringLiteral("orvane")}).card(orvane, 1),
              cardWidth);
    sheet.add(QStringLiteral("install"), scene().card(kestrum, 2), cardWidth);
    sheet.add(QStringLiteral("get (not listed)"), scene().card(lunavo, 3), cardWidth);
    // Differs from the card above only in the system: 25 instead of the default 26. Lunavo isn't
    // in the list, so the limit can't come from a release's minMacOS.
    sheet.add(QStringLiteral("too old"), scene({}, QStringLiteral("1.0"), true, 25).card(lunavo, 3), cardWidth);
    sheet.add(QStringLiteral("installed without version"), scene({QStringLiteral("lunavo")}, QString()).card(lunavo, 3),
              cardWidth);
    {
        Scene& s = scene({QStringLiteral("orvane")});
        // The job goes on the board before the card is built, so the card has it from the start. A
        // fraction of 0.42 stands for 42 percent done.
        s.job(QStringLiteral("orvane"), Job{.fraction = 0.42, .status = QStringLiteral("Downloading Orvane 2.1\u2026"),
                                            .failed = false});
        sheet.add(QStringLiteral("job: downloading"), s.card(orvane, 1), cardWidth);
    }
    {
        Scene& s = scene();
        // No fraction: this step has a status text but no measured progress.
        s.job(QStringLiteral("kestrum"),
              Job{.fraction = std::nullopt, .status = QStringLiteral("Checking the download\u2026"), .failed = false});
        sheet.add(QStringLiteral("job: a step"), s.card(kestrum, 2), cardWidth);
    }
    {
        Scene& s = scene({QStringLiteral("kestrum")});
        // A failed job that still carries the fraction it had reached, unlike the next one, which
        // fails without any.
        s.job(QStringLiteral("kestrum"),
              Job{.fraction = 0.7,
                  .status = QStringLiteral("Couldn't update Kestrum: the connection to localhost was lost. Nothing "
                                           "was changed."),
                  .failed = true});
        sheet.add(QStringLiteral("job: failed while downloading"), s.card(kestrum, 2), cardWidth);
    }
    {
        Scene& s = scene();
        s.job(QStringLiteral("orvane"),
              Job{.fraction = std::nullopt,
                  .status = QStringLiteral("Couldn't install Orvane: the download from localhost isn't the file the "
                                           "update list describes (its size or digest differs), so it was thrown "
                                           "away. Nothing was changed. Please try again later."),
                  .failed = true});
        sheet.add(QStringLiteral("job: failed, status cut at 3 lines"), s.card(orvane, 1), cardWidth);
    }
    sheet.add(QStringLiteral("long name shrinks, then is cut"), scene().card(longName, 12), cardWidth);
    {
        AppCard* hovered = scene({QStringLiteral("orvane")}, QStringLiteral("2.1")).card(orvane, 1);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        // sendEvent delivers the event before it returns, and no leave event follows, so the card
        // is still hovered when the shots are taken.
        QCoreApplication::sendEvent(hovered, &enter);
        sheet.add(QStringLiteral("hover"), hovered, cardWidth);
    }

    sheet.section(QStringLiteral("Project cards"));
    // All project cards share this machine, since they need only its app list; that is also why no
    // update list is fetched. Kestrum isn't installed here, so the links in night lead to one
    // installed app and one missing app.
    Scene& machine = scene({QStringLiteral("orvane"), QStringLiteral("lunavo")}, QStringLiteral("2.1"), false);
    const QList<ProjectLink> night = {link(QStringLiteral("orvane")), link(QStringLiteral("kestrum"))};
    const auto add = [&](const QString& caption, const Project& p) {
        sheet.add(caption, new ProjectCard(p, machine.fenn), cardWidth);
    };
    add(QStringLiteral("rec, one app not installed"),
        project(QStringLiteral("Friday at the Dock"), QStringLiteral("2 sets"), Pictures::stage(1), false, night));
    add(QStringLiteral("drive not connected"),
        project(QStringLiteral("Warehouse NYE"), QStringLiteral("4 sets"), Pictures::stage(2), true, night));
    add(QStringLiteral("no thumbnail, no detail"),
        project(QStringLiteral("Rooftop"), QString(), QByteArray(), false, {link(QStringLiteral("orvane"))}));
    add(QStringLiteral("no links"), project(QStringLiteral("Loose Ends"), QStringLiteral("1 set"), Pictures::stage(3),
                                            false, {}));
    // The picture is 600 by 1400, far taller than wide, so the cover has to cut it.
    add(QStringLiteral("long name, middle cut"),
        project(QStringLiteral("Episode 112 \u2014 The very long conversation about everything that matters in the end"),
                QStringLiteral("1 h 12 min"), Pictures::portrait(), false, {link(QStringLiteral("lunavo"))}));
    add(QStringLiteral("missing, no thumbnail"),
        project(QStringLiteral("Basement"), QStringLiteral("3 sets"), QByteArray(), true,
                {link(QStringLiteral("orvane"))}));

    // Sized by its content's height at its natural width: its cards' heights depend on their widths.
    const auto fit = [&sheet] {
        // heightForWidth gives -1 when the layout's height doesn't depend on its width; taking the
        // larger value then falls back to the size hint.
        const int width = sheet.sizeHint().width();
        sheet.resize(width, std::max(sheet.sizeHint().height(), sheet.heightForWidth(width)));
    };
    // Fitted twice: the first size lets the cards lay themselves out and ask for their pictures,
    // and what arrives can change the heights. The second settle finishes any work the new size
    // has started.
    fit();
    sheet.show();
    settle();
    fit();
    settle();

    const QImage one = shot(sheet, 1);
    const QImage two = shot(sheet, 2);
    // 1x on the left, 2x on the right, in device pixels.
    QImage out(one.width() + two.width(), std::max(one.height(), two.height()), QImage::Format_ARGB32_Premultiplied);
    out.fill(Theme::bg0());
    {
        // Copies with the ratio set back to 1, so that each image pixel covers one pixel of the
        // output; at ratio 2 the right half would be drawn at half its size. A sheet 1300 points
        // wide gives shots of 1300 and 2600 pixels and an output 3900 pixels wide.
        QImage left = one;
        left.setDevicePixelRatio(1);
        QImage right = two;
        right.setDevicePixelRatio(1);
        // The painter goes out of scope at the end of this block, so it has finished with the
        // image before it is saved.
        QPainter painter(&out);
        painter.drawImage(QPoint(0, 0), left);
        painter.drawImage(QPoint(left.width(), 0), right);
    }
    const QString file = parser.value(QStringLiteral("out"));
    if (!out.save(file, "PNG")) {
        std::fprintf(stderr, "gallery: couldn't write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("sheet %dx%d points; wrote %s (%dx%d pixels: 1x left, 2x right)\n", sheet.width(), sheet.height(),
                qPrintable(file), out.width(), out.height());
    return 0;
}
