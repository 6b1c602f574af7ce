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
    bool freshHome = false;
    bool understood = true;
    for (const QString& argument : QCoreApplication::arguments().mid(1)) {
        if (argument == QStringLiteral("--fresh-home"))
            freshHome = true;
        else if (root.isEmpty() && !argument.startsWith(QLatin1Char('-')))
            root = argument;
        else
            understood = false;
    }
    if (root.isEmpty() || !understood) {
        std::fputs("usage: demo-world FOLDER [--fresh-home]\n", stderr);
        return 2;
    }
    DemoWorld world(root);
    if (!world.prepare(freshHome)) {
        std::fprintf(stderr, "demo-world: %s\n", world.error().toUtf8().constData());
        return 1;
    }
    return 0;
}
