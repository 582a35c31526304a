/*
 * Shows the picture of one address in a widget of fixed size. It keeps no picture itself: each
 * paint asks the shared loader for one and falls back to the placeholder, and the loader calls
 * update() when a load ends.
 */
#include "ui/common/netimage/NetImageView.h"

#include <QPainter>
#include <QPainterPath>

NetImageView::NetImageView(const QUrl &url, const QSize &size, NetImageLoader::Fit fit, qreal cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_fit(fit)
    , m_radius(cornerRadius)
{
    setFixedSize(size);
    setAttribute(Qt::WA_TranslucentBackground);
    setUrl(url);
}

void NetImageView::setUrl(const QUrl &url)
{
    m_url = url;
    NetImageLoader *loader = NetImageLoader::instance();
    if (loader->request(url, true) == NetImageLoader::State::Loading)
        loader->repaintWhenReady(url, this);
    update();
}

bool NetImageView::showsPicture() const
{
    return NetImageLoader::instance()->state(m_url) == NetImageLoader::State::Ready;
}

void NetImageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r = rect();
    NetImageLoader *loader = NetImageLoader::instance();
    const qreal dpr = devicePixelRatioF();
    // Asked for in physical pixels: a 40x40 view at ratio 1.5 needs 60x60, and setting the ratio
    // below brings it back to 40x40.
    QPixmap pm = loader->pixmap(m_url, (QSizeF(size()) * dpr).toSize(), m_fit);
    if (pm.isNull()) {
        const NetImageLoader::State s = loader->state(m_url);
        // The pixmap call may itself have started a load, for instance after eviction, so the view
        // registers again here.
        if (s == NetImageLoader::State::Loading)
            loader->repaintWhenReady(m_url, this);
        netimage::paintPlaceholder(p, r, m_radius > 0 ? m_radius : qMin(r.width(), r.height()) / 6.0,
                                   s == NetImageLoader::State::Failed);
        return;
    }
    pm.setDevicePixelRatio(dpr);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(r, m_radius, m_radius);
        p.setClipPath(clip);
    }
    p.drawPixmap(r.topLeft(), pm);
}
