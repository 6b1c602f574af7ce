/*
 * Gives the whole application the theme's colours: one palette is built from Theme, then handed to
 * the application and to tooltips once the Fusion style is in place.
 */
#include "ui/DarkAppearance.h"

#include "ui/Theme.h"

#include <QApplication>
#include <QStyleFactory>
#include <QToolTip>

namespace DarkAppearance {

QPalette palette()
{
    QPalette p;
    p.setColor(QPalette::Window, Theme::bg0());
    p.setColor(QPalette::WindowText, Theme::text1());
    p.setColor(QPalette::Base, Theme::bg1());
    p.setColor(QPalette::AlternateBase, Theme::bg2());
    p.setColor(QPalette::Text, Theme::text1());
    p.setColor(QPalette::PlaceholderText, Theme::text3());
    p.setColor(QPalette::Button, Theme::bg2());
    p.setColor(QPalette::ButtonText, Theme::text1());
    p.setColor(QPalette::BrightText, Theme::red());
    p.setColor(QPalette::Highlight, Theme::lime());
    p.setColor(QPalette::HighlightedText, Theme::ink());
    p.setColor(QPalette::Link, Theme::lime());
    p.setColor(QPalette::ToolTipBase, Theme::bg2());
    p.setColor(QPalette::ToolTipText, Theme::text1());
    // Bevels and scroll-bar grooves of the style, from the surfaces' scale.
    p.setColor(QPalette::Light, Theme::bg3());
    p.setColor(QPalette::Midlight, Theme::bg3());
    p.setColor(QPalette::Mid, Theme::bg2());
    p.setColor(QPalette::Dark, Theme::bg0());
    p.setColor(QPalette::Shadow, Theme::bg0());
    // Setting a role without a group, as above, covers the disabled group too, so these overrides
    // have to come after those calls or they would be overwritten.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, Theme::text3());
    return p;
}

void apply()
{
    // create returns null for a style it can't provide; the current style then stays and just the
    // palettes change. setStyle takes ownership of the object.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(palette());
    // Tooltips have a palette of their own, set separately from the application's.
    QToolTip::setPalette(palette());
}

} // namespace DarkAppearance
