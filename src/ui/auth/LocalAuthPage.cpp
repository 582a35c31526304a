/*
 * Covers its parent with an unlock panel and paints a blurred grab of the parent behind it.
 * Showing or resizing the page leads to takeBackdrop, which hides the page, grabs what lies
 * beneath, blurs it and asks for a repaint. m_taking keeps the show event caused by that from
 * starting another grab.
 */
#include "ui/auth/LocalAuthPage.h"

#include "ui/auth/AuthPanelBio.h"
#include "ui/auth/AuthPanelCode.h"
#include "ui/theme/AppTheme.h"

#include <QPainter>
#include <QVBoxLayout>

LocalAuthPage::LocalAuthPage(int protectType, std::function<void(bool)> onUnlock, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LocalAuthPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    // Type 1 gets the biometric panel, type 3 the PIN pad with a biometric key, and any other
    // value the PIN pad alone.
    if (protectType == 1)
        m_panel = new AuthPanelBio(std::move(onUnlock), this);
    else
        m_panel = new AuthPanelCode(protectType == 3, std::move(onUnlock), this);
    col->addWidget(m_panel);
    // Whatever hands the focus to the lock (the window as it puts it up, a sheet beneath closing)
    // hands it to the panel, where the PIN pad reads the keyboard.
    setFocusProxy(m_panel);
}

void LocalAuthPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Before the first grab there is no picture, and the card colour is painted alone.
    if (!m_backdrop.isNull())
        p.drawImage(rect(), m_backdrop);
    QColor c = AppTheme::current().cardColor;
    c.setAlphaF(0.9);
    p.fillRect(rect(), c);
}

void LocalAuthPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    takeBackdrop();
}

void LocalAuthPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A page not yet visible needs no grab; its show event takes one at the final size.
    if (isVisible())
        takeBackdrop();
}

void LocalAuthPage::takeBackdrop()
{
    QWidget *host = parentWidget();
    if (!host || m_taking || size().isEmpty())
        return;
    // The window beneath without this layer: hidden for the moment of the grab.
    m_taking = true;
    hide();
    const QPixmap under = host->grab(geometry());
    show();
    // Cleared only after show(), which calls showEvent before it returns; any earlier and
    // takeBackdrop would call itself without end.
    m_taking = false;
    const qreal dpr = under.devicePixelRatio();
    // The grab is in device pixels, so the radius grows with the ratio: 6 at a ratio of 2.
    m_backdrop = blurred(under.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), qRound(3 * dpr));
    update();
}

QImage LocalAuthPage::blurred(const QImage &source, int radius)
{
    if (source.isNull() || radius < 1)
        return source;
    QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = img.width(), h = img.height();
    QList<QRgb> line(qMax(w, h));
    // One box pass along a line of n pixels read and written through at(i).
    auto pass = [&](int n, auto &&at) {
        // The line is copied first because results overwrite the pixels that later sums still
        // need.
        for (int i = 0; i < n; ++i)
            line[i] = at(i);
        int sum[4] = {0, 0, 0, 0};
        auto addPx = [&](QRgb px, int sign) {
            sum[0] += sign * qAlpha(px);
            sum[1] += sign * qRed(px);
            sum[2] += sign * qGreen(px);
            sum[3] += sign * qBlue(px);
        };
        const int span = 2 * radius + 1;
        // The first window is centred on pixel 0. Positions outside the line repeat the edge
        // pixel, so the divisor stays 2 * radius + 1, or 7 for radius 3.
        for (int i = -radius; i <= radius; ++i)
            addPx(line[qBound(0, i, n - 1)], 1);
        for (int i = 0; i < n; ++i) {
            at(i) = qRgba(sum[1] / span, sum[2] / span, sum[3] / span, sum[0] / span);
            // Slides the window by one pixel instead of summing it anew, so the cost does not grow
            // with the radius. With radius 3, going from pixel 5 to 6 adds pixel 9 and drops pixel
            // 2.
            addPx(line[qBound(0, i + radius + 1, n - 1)], 1);
            addPx(line[qBound(0, i - radius, n - 1)], -1);
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < h; ++y) {
            auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
            pass(w, [row](int x) -> QRgb & { return row[x]; });
        }
        for (int x = 0; x < w; ++x)
            pass(h, [&img, x](int y) -> QRgb & { return reinterpret_cast<QRgb *>(img.scanLine(y))[x]; });
    }
    return img;
}
