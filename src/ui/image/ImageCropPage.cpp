/*
 * Shows a picture under a fixed-ratio frame and turns the chosen part into a JPEG file. The view
 * keeps only a zoom and an offset, works out the picture's rectangle from them whenever it is
 * needed, and reports the frame as fractions of the picture. On saving, the page passes these
 * fractions to cropImage, which reads the file again, scales it and cuts it. Saving, cancelling
 * and plain closing lead to one call of the result callback, guarded by m_done.
 */
#include "ui/image/ImageCropPage.h"

#include "core/UiSeams.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/image/ImageFileProcess.h"
#include "ui/image/ZoomGestures.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "utils/logger.h"

#include <QBuffer>
#include <QGestureEvent>
#include <QImageWriter>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QVBoxLayout>
#include <QWheelEvent>

// ---- crop view

CropView::CropView(const QImage &image, double aspect, QWidget *parent)
    : QWidget(parent), m_image(image), m_aspect(aspect > 0 ? aspect : 1.0)
{
    setMinimumSize(120, 120);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
}

QRectF CropView::frameRect() const
{
    const QRectF box = QRectF(rect()).adjusted(16, 16, -16, -16);
    // The full width is tried first, then the full height. A 432 × 332 view leaves a 400 × 300
    // box; at ratio 1 the first try, 400 × 400, is too high, so the frame becomes 300 × 300.
    QSizeF s(box.width(), box.width() / m_aspect);
    if (s.height() > box.height())
        s = QSizeF(box.height() * m_aspect, box.height());
    return QRectF(box.center() - QPointF(s.width() / 2, s.height() / 2), s);
}

double CropView::baseScale() const
{
    if (m_image.isNull())
        return 1.0;
    const QRectF f = frameRect();
    // The larger ratio makes the picture cover the frame on both axes. A 1000 × 500 picture under
    // a 300 × 300 frame gives max(0.3, 0.6) = 0.6 and is shown at 600 × 300.
    return qMax(f.width() / m_image.width(), f.height() / m_image.height());
}

QRectF CropView::imageRect() const
{
    const double s = baseScale() * m_zoom;
    const QSizeF size(m_image.width() * s, m_image.height() * s);
    const QPointF c = frameRect().center() + m_offset;
    return QRectF(c - QPointF(size.width() / 2, size.height() / 2), size);
}

void CropView::clampOffset()
{
    // The picture always covers the frame.
    const QRectF f = frameRect();
    const double s = baseScale() * m_zoom;
    // The centre may move by half of what overhangs the frame: a 600 × 300 picture over a 300 ×
    // 300 frame moves up to 150 sideways and not at all vertically. The lower bound of 0 keeps a
    // rounding error from giving qBound a minimum above its maximum.
    const double maxX = qMax(0.0, (m_image.width() * s - f.width()) / 2);
    const double maxY = qMax(0.0, (m_image.height() * s - f.height()) / 2);
    m_offset.setX(qBound(-maxX, m_offset.x(), maxX));
    m_offset.setY(qBound(-maxY, m_offset.y(), maxY));
}

void CropView::setZoom(double zoom)
{
    m_zoom = qBound(1.0, zoom, kMaxZoom);
    // Zooming out shrinks the overhang, so an offset that was allowed before may now uncover part
    // of the frame.
    clampOffset();
    update();
}

void CropView::panBy(const QPointF &delta)
{
    m_offset += delta;
    clampOffset();
    update();
}

std::optional<QRectF> CropView::area() const
{
    if (m_image.isNull())
        return std::nullopt;
    const QRectF img = imageRect();
    const QRectF f = frameRect();
    if (img.isEmpty() || f.isEmpty())
        return std::nullopt;
    // With the 600 × 300 picture centred under a 300 × 300 frame, the area starts at x = 150 / 600
    // = 0.25 and spans 0.5 of the width and the whole height.
    const QRectF r((f.left() - img.left()) / img.width(), (f.top() - img.top()) / img.height(), f.width() / img.width(),
                   f.height() / img.height());
    // Rounding can put an edge slightly below 0 or above 1.
    return r.intersected(QRectF(0, 0, 1, 1));
}

void CropView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::black);
    if (!m_image.isNull())
        p.drawImage(imageRect(), m_image);
    const QRectF f = frameRect();
    QPainterPath shade;
    shade.addRect(rect());
    shade.addRect(f);
    // The frame lies inside both rectangles, so the odd-even rule leaves it unfilled and only its
    // surroundings are darkened.
    shade.setFillRule(Qt::OddEvenFill);
    p.fillPath(shade, QColor(0, 0, 0, 0x99));
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(f);
}

void CropView::mousePressEvent(QMouseEvent *e) { m_last = e->position(); }

void CropView::mouseMoveEvent(QMouseEvent *e)
{
    if (!(e->buttons() & Qt::LeftButton))
        return;
    // Each step counts from the previous event, not from the press, so after the picture has
    // stopped at its limit, dragging back moves it at once.
    panBy(e->position() - m_last);
    m_last = e->position();
}

void CropView::wheelEvent(QWheelEvent *e)
{
    setZoom(m_zoom * zoom_gestures::wheelFactor(e, 1.1));
    e->accept();
}

bool CropView::event(QEvent *e)
{
    // QWidget has no separate handler for gestures; they arrive through event().
    if (const std::optional<qreal> scale = zoom_gestures::pinchScale(e)) {
        setZoom(m_zoom * *scale);
        return true;
    }
    return QWidget::event(e);
}

// The offset is in view pixels while the frame changes with the view, so a smaller view may allow
// less of it.
void CropView::resizeEvent(QResizeEvent *) { clampOffset(); }

// ---- page

namespace {
// Picked covers and avatars are taken in as bill pictures are: raster pictures only, whole and
// within the decoding bound.
QImage readPicture(const QString &path) { return ImageFileProcess::readLocal(path); }
} // namespace

ImageCropPage::ImageCropPage(const QString &imagePath, int width, int height, Result onResult, QWidget *parent)
    : BasePage(parent), m_path(imagePath), m_width(width), m_height(height), m_onResult(std::move(onResult))
{
    setObjectName(QStringLiteral("ImageCropPage"));
    setAutoFillBackground(true);
    // Only the background is the page's own; the rest follows the window's theme.
    QPalette pal;
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    auto *cancel = new KitButton(S::common_cancel(), KitButton::Kind::Text);
    cancel->setObjectName(QStringLiteral("cropCancel"));
    cancel->setTextColor(Qt::white);
    cancel->setTextPixelSize(15);
    connect(cancel, &KitButton::activated, this, &ImageCropPage::cancel);
    KLAppBar::Options o;
    o.leading = cancel;
    o.backgroundColor = Qt::black;
    o.withDivider = false;
    QWidget *done = KLAppBar::buildSimpleBarAction([this] { save(); }, KIcon::Check, QString(), S::common_save(),
                                                   QColor(Qt::white));
    done->setObjectName(QStringLiteral("cropSave"));
    o.actions = {done};
    auto *bar = new KLAppBar(o);

    // A height of 0 or less gives a square frame. A file that cannot be read gives a null picture:
    // the view stays usable, but area() is none and saving fails.
    m_view = new CropView(readPicture(imagePath), height > 0 ? double(width) / height : 1.0);
    auto *hint = new QLabel(S::crop_image_tips());
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(QStringLiteral("color: white; font-size: 12px; background: transparent;"));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 32);
    body->setSpacing(12);
    body->addWidget(m_view, 1);
    body->addWidget(hint);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(bar);
    col->addLayout(body, 1);
}

ImageCropPage::~ImageCropPage()
{
    // Closed by the back action: no result.
    if (!m_done && m_onResult)
        m_onResult(std::nullopt);
}

ImageCropPage *ImageCropPage::open(QWidget *context, const QString &imagePath, int width, int height, Result onResult)
{
    auto *page = new ImageCropPage(imagePath, width, height, std::move(onResult));
    base::gotoPage(context, page);
    return page;
}

std::optional<QImage> ImageCropPage::cropImage(const QString &path, const QRectF &area, int width, int height)
{
    if (area.isEmpty())
        return std::nullopt;
    // Read in the same way as the view's picture, and so turned the same way, which makes the
    // fractions in area fit it.
    QImage img = readPicture(path);
    if (img.isNull())
        return std::nullopt;
    // The whole picture at the size whose cut is the size asked for: a zoomed-in (smaller) area
    // keeps more of the picture's pixels, not fewer.
    const int maxW = qMax(1, qRound(width / area.width()));
    const int maxH = qMax(1, qRound(height / area.height()));
    if (img.width() > maxW || img.height() > maxH) {
        // Sampled down so that the cut is near the size asked for, never below it on both sides.
        const double f = qMax(double(maxW) / img.width(), double(maxH) / img.height());
        // When only one side is over its bound, f can be 1 or more; scaling would then enlarge the
        // picture, so it is left as it is.
        if (f < 1.0)
            img = img.scaled(qRound(img.width() * f), qRound(img.height() * f), Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    }
    // Rounded outwards to whole pixels, then kept inside the picture, since QImage::copy fills
    // anything beyond the edge with blank pixels.
    const QRect cut = QRectF(area.x() * img.width(), area.y() * img.height(), area.width() * img.width(),
                             area.height() * img.height())
                          .toAlignedRect()
                          .intersected(img.rect());
    if (cut.isEmpty())
        return std::nullopt;
    return img.copy(cut);
}

void ImageCropPage::save()
{
    // Stays empty when there is no area, the picture cannot be read, or the JPEG cannot be encoded
    // or stored; these cases share the toast below, and the page still closes.
    std::optional<QString> result;
    if (const auto a = m_view->area()) {
        if (const auto img = cropImage(m_path, *a, m_width, m_height)) {
            QByteArray bytes;
            QBuffer buf(&bytes);
            buf.open(QIODevice::WriteOnly);
            QImageWriter w(&buf, "jpeg");
            w.setQuality(90);
            if (w.write(*img))
                result = ImageFileProcess::writeTempFile(bytes, ImageFileProcess::tempDir());
        }
    }
    if (!result) {
        logger::w(QStringLiteral("crop failed"));
        seams::showToast(QStringLiteral("图片裁剪失败，请重试"), true);
    }
    finish(result);
}

void ImageCropPage::cancel() { finish(std::nullopt); }

void ImageCropPage::finish(std::optional<QString> result)
{
    if (m_done)
        return;
    // Set before the page is popped, so that the destructor does not report a second result.
    m_done = true;
    // Moved into a local because popPage may destroy the page; after that call no member is
    // touched.
    Result cb = std::move(m_onResult);
    base::popPage(this);
    if (cb)
        cb(result);
}
