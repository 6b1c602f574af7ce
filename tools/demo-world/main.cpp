// demo-world: prepares the demo's world (the maker's site and a user's home)
// in one folder, for `make run` and its test.
#include "DemoWorld.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // Thumbnails are drawn into images in memory: no display, no platform plugin.
    QCoreApplication app(argc, argv);

    QString root;
    QString site = QStringLiteral(VF_SITE_BASE_URL);
    bool freshHome = false;
    bool understood = true;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("--fresh-home"))
            freshHome = true;
        else if (argument == QStringLiteral("--site") && i + 1 < arguments.size())
            site = arguments[++i];
        else if (root.isEmpty() && !argument.startsWith(QLatin1Char('-')))
            root = argument;
        else
            understood = false;
    }
    if (root.isEmpty() || !understood || !site.startsWith(QStringLiteral("https://"))) {
        std::fputs("usage: demo-world FOLDER [--fresh-home] [--site https://HOST:PORT]\n", stderr);
        return 2;
    }
    DemoWorld world(root, site);
    if (!world.prepare(freshHome)) {
        std::fprintf(stderr, "demo-world: %s\n", world.error().toUtf8().constData());
        return 1;
    }
    return 0;
}
