// The yardstick for the window's start: the least a Qt program with the same
// three typefaces does to put a window of the same size on the screen.

#include "app/FirstFrame.h"
#include "ui/Fonts.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Fonts::registerAll(QString(), QStringLiteral(VF_SOURCE_DIR "/Resources"));
    QWidget window;
    window.resize(1100, 780);
    auto* column = new QVBoxLayout(&window);
    for (const Fonts::Role role : {Fonts::Role::Display, Fonts::Role::Text, Fonts::Role::Mono}) {
        auto* label = new QLabel(QStringLiteral("VARN FENN"), &window);
        label->setFont(Fonts::face(role, 25));
        column->addWidget(label);
    }
    FirstFrame frame(&window, [] { FirstFrame::report(true); });
    window.show();
    return app.exec();
}
