/*
 * Draws packaged SVG images into pixmaps of a given size, colour and pixel ratio. tinted and
 * picture both go through render, which answers from a process-wide cache or has resolve turn the
 * asset path into a resource path and then paints the SVG. An unknown or unreadable image gives a
 * null pixmap and leaves no cache entry.
 */
#include "ui/widget/icons/KitIcons.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <optional>

// The resource data lives in a static library: naming its initialiser keeps it linked.
static void initKitIcons()
{
    static const bool done = [] {
        // The macro must be used outside a namespace, so this helper has to stay at global scope.
        Q_INIT_RESOURCE(kit_icons);
        return true;
    }();
    Q_UNUSED(done)
}

namespace kit_icons {
QString resolve(const QString &assetPath)
{
    initKitIcons();
    QString p = assetPath;
    if (p.startsWith(QLatin1String(":/")))
        p = p.mid(2);
    else if (p.startsWith(QLatin1Char('/')))
        p = p.mid(1);
    // completeBaseName drops just the last suffix: "assets/icons/a.b.png" becomes
    // ":/assets/icons/a.b.svg". A bare "a.png" has the path ".", which must stay out of the
    // result.
    const QFileInfo info(p);
    const QString svg = QStringLiteral(":/") + (info.path() == QLatin1String(".") ? QString() : info.path() + QLatin1Char('/'))
        + info.completeBaseName() + QStringLiteral(".svg");
    return QFile::exists(svg) ? svg : QString();
}

namespace {
QPixmap render(const QString &assetPath, const QSize &logicalSize, const std::optional<QColor> &tint, qreal dpr)
{
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                            .arg(assetPath)
                            .arg(logicalSize.width())
                            .arg(logicalSize.height())
                            .arg(tint ? QString::number(tint->rgba(), 16) : QStringLiteral("-"))
                            .arg(dpr);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const QString path = resolve(assetPath);
    if (path.isEmpty())
        return {};
    QSvgRenderer svg(path);
    if (!svg.isValid())
        return {};
    // The image is sized in device pixels: 20x20 at a ratio of 1.5 is drawn on 30x30, and the
    // pixmap's ratio brings it back to 20x20 on screen.
    QImage img((QSizeF(logicalSize) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p);
        if (tint) {
            // Keep the drawn shape, in the wanted colour.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(img.rect(), *tint);
        }
    }
    QPixmap pm = QPixmap::fromImage(img);
    pm.setDevicePixelRatio(dpr);
    // Bounds the cache: it grows to 257 entries, and the next new image empties it first.
    if (cache.size() > 256)
        cache.clear();
    cache.insert(key, pm);
    return pm;
}
} // namespace

QPixmap tinted(const QString &assetPath, const QSize &logicalSize, const QColor &color, qreal dpr)
{
    return render(assetPath, logicalSize, color, dpr);
}

QPixmap picture(const QString &assetPath, const QSize &logicalSize, qreal dpr)
{
    return render(assetPath, logicalSize, std::nullopt, dpr);
}
} // namespace kit_icons
