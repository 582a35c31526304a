#pragma once
#include <QColor>
#include <QPixmap>
#include <QString>

// The packaged images of the program (kit_icons.qrc): single-colour SVG icons tinted on use, and
// the guide pictures of empty and failed views.
namespace kit_icons {
// The resource path of a packaged image: "assets/icons/ic_appbar_add.png" and
// ":/assets/icons/ic_appbar_add.svg" both name the SVG. Empty when there is no such image.
QString resolve(const QString &assetPath);
// The image drawn at a logical size in one colour, for a device pixel ratio; null when unknown.
QPixmap tinted(const QString &assetPath, const QSize &logicalSize, const QColor &color, qreal dpr = 1.0);
// The image in its own colours (the guide pictures, e.g. "assets/guide/no_data.svg").
QPixmap picture(const QString &assetPath, const QSize &logicalSize, qreal dpr = 1.0);
} // namespace kit_icons
