/*
 * Lets a person pick pictures for a bill, shows them as a grid of square tiles and passes the
 * picked files on for upload. The list of items is the single source of the layout: taking in,
 * removing or clearing pictures changes that list, rebuilds the whole grid from it and then emits
 * imagesChanged. Upload progress comes back through a callback of the upload processor, which
 * refreshes the matching tile or removes a refused picture. Tiles and add cells hold no list of
 * their own and report taps to the panel. A small indicator shows the number of pictures while the
 * panel is closed.
 */
#include "ui/image/ImagePanelWidget.h"

#include "account/AccountManager.h"
#include "bean/Bill.h"
#include "core/UiSeams.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/common/Icons.h"
#include "ui/base/Overlay.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/image/FilePickers.h"
#include "ui/image/FileUploadProcessor.h"
#include "ui/image/ImageFileProcess.h"
#include "ui/image/ImagePreviewPage.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/ActivityIndicator.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "utils/DeviceUtils.h"
#include "utils/logger.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {
// Asked by rebuild() to choose the cells after the pictures: where this is false, neither the
// "camera" nor the "add" cell is laid out and "gallery" takes their place.
bool supportCamera() { return !DeviceUtils::isPCDevice(); }

// A camera, a picture or a plus, in the hint colour.
void paintCellIcon(QPainter &p, const QRectF &box, const QString &kind, const QColor &c)
{
    // Saved and restored because the pen, brush and render hint change here, while the caller goes
    // on drawing with the same painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Inset so that the 1.8 wide stroke stays inside the box: a 28 pixel box gives a 24 x 20
    // frame, and the camera's lens then has a radius of 6.
    const QRectF r = box.adjusted(2, 4, -2, -4);
    if (kind == QLatin1String("add")) {
        icons::paint(p, box, KIcon::Add, c);
    } else if (kind == QLatin1String("camera")) {
        p.drawRoundedRect(r, 3, 3);
        p.drawEllipse(r.center(), r.height() * 0.3, r.height() * 0.3);
    } else {
        p.drawRoundedRect(r, 3, 3);
        // One zigzag line from the bottom left to the bottom right corner, with two peaks, the
        // left one higher, reads as mountains in a picture frame.
        QPainterPath m;
        m.moveTo(r.left() + 2, r.bottom() - 2);
        m.lineTo(r.left() + r.width() * 0.4, r.top() + r.height() * 0.45);
        m.lineTo(r.left() + r.width() * 0.62, r.bottom() - r.height() * 0.3);
        m.lineTo(r.left() + r.width() * 0.75, r.top() + r.height() * 0.6);
        m.lineTo(r.right() - 2, r.bottom() - 2);
        p.drawPath(m);
    }
    p.restore();
}

// A square button that ends the grid. The kind selects the drawing and forms the object name, such
// as "imageCell_gallery"; what a tap does is left to the function given by the panel.
class AddCell : public QWidget {
public:
    AddCell(const QString &kind, const QString &label, int size, int radius, std::function<void()> onTap)
        : m_kind(kind), m_label(label), m_radius(radius), m_onTap(std::move(onTap))
    {
        setFixedSize(size, size);
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("imageCell_") + kind);
        setToolTip(label);
        setAccessibleName(label);
    }
    QString label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor border = t.hintColor;
        border.setAlphaF(0.2);
        p.setPen(QPen(border, 1));
        p.setBrush(m_pressed ? t.cardColor.darker(108) : t.cardColor);
        // The half pixel inset puts the 1 pixel pen on pixel centres, so the border stays sharp
        // and is not cut off at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        // The icon stands just above the middle and the label starts 4 pixels below it. A 72 pixel
        // cell gets a 24 pixel icon at y 12 to 36 and its text from y 40; a 120 pixel cell is held
        // to 28.
        const int icon = qMin(28, width() / 3);
        const QRectF iconBox((width() - icon) / 2.0, height() / 2.0 - icon, icon, icon);
        paintCellIcon(p, iconBox, m_kind, t.hintColor);
        p.setPen(t.hintColor);
        p.setFont(pixelFont(width() < 100 ? 11 : 13));
        p.drawText(QRectF(0, height() / 2.0 + 4, width(), height() / 2.0 - 4), Qt::AlignHCenter | Qt::AlignTop, m_label);
    }
    void mousePressEvent(QMouseEvent *) override
    {
        m_pressed = true;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        m_pressed = false;
        update();
        // A release outside the cell only ends the pressed look, so a press can be called off by
        // dragging away.
        if (rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    QString m_kind, m_label;
    int m_radius;
    bool m_pressed = false;
    std::function<void()> m_onTap;
};
} // namespace

// ---- tile

ImageItemWidget::ImageItemWidget(FileItemPtr item, int size, int radius, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_size(size), m_radius(radius), m_spinner(new ActivityIndicator(16, this))
{
    setObjectName(QStringLiteral("imageTile"));
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    // The status last drawn, kept apart from the item's own so that refreshState() can tell
    // whether anything changed.
    m_status = m_item->status;
    m_spinner->setColor(Qt::white);
    m_spinner->move((size - m_spinner->width()) / 2, (size - m_spinner->height()) / 2);
    syncSpinner();
}

// Asks isHidden() and not isVisible(), which would also be false while a parent is not shown.
bool ImageItemWidget::isSpinning() const { return !m_spinner->isHidden(); }

void ImageItemWidget::syncSpinner()
{
    // A local picture still waiting (STATUS_NONE) counts as busy like one being uploaded; a
    // picture that is already a URL does not spin, whatever its status.
    const bool busy = !m_item->isUrl()
        && (m_item->status == FileItem::STATUS_NONE || m_item->status == FileItem::STATUS_UPLOADING);
    m_spinner->setVisible(busy);
}

// The progress value is left unused: a callback that brings only a new percentage ends at the
// check below and costs no repaint.
void ImageItemWidget::refreshState(int status, double)
{
    // The path and key change with the status; the look follows the item as it is now.
    if (status == m_status && m_localPath == m_item->path.value_or(QString()))
        return;
    m_status = status;
    syncSpinner();
    update();
}

QRect ImageItemWidget::removeRect() const
{
    // The area that takes the tap is 4 pixels larger than the mark and reaches the tile's right
    // edge. On a 120 pixel desktop tile it is 28 x 28 at x 92, y 4; on a 72 pixel phone tile, 20 x
    // 20 at x 52.
    const int s = DeviceUtils::isPCDevice() ? 24 : 16;
    return QRect(width() - s - 4, 4, s + 4, s + 4);
}

void ImageItemWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = rect();
    QPainterPath clip;
    clip.addRoundedRect(r, m_radius, m_radius);
    p.setClipPath(clip);
    const qreal dpr = devicePixelRatioF();
    // Sizes are worked out in device pixels, so pictures stay sharp on scaled screens: a 120 pixel
    // tile at ratio 2 asks for 240 x 240.
    const QSize px(qRound(width() * dpr), qRound(height() * dpr));
    bool error = false;
    if (m_item->isLocalFile()) {
        // The file is read during painting, but once for each path. A failed read is remembered
        // too, as a null image, and is not tried again until the path changes.
        if (m_localPath != *m_item->path) {
            m_localPath = *m_item->path;
            // Read under the upload's own rules (what it refuses shows nothing), decoded small:
            // a tile never needs the whole photo.
            m_local = ImageFileProcess::readLocal(m_localPath, px);
        }
        if (m_local.isNull()) {
            error = true;
        } else {
            // Scaled to cover the tile, then cut evenly on both sides: a 160 x 120 picture on a
            // 120 pixel tile is drawn from x 20, losing 20 pixels at the left and right.
            const QImage cover = m_local.scaled(px, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            const QRectF src((cover.width() - px.width()) / 2.0, (cover.height() - px.height()) / 2.0, px.width(), px.height());
            p.drawImage(r, cover, src);
        }
    } else if (m_item->isUrl()) {
        p.fillRect(r, argb(0xFFE0E0E0));
        // The item's own URL goes first; without one, or with an empty one, the address is built
        // from the file key.
        const QUrl url(m_item->url && !m_item->url->isEmpty() ? *m_item->url : Bill::getImageUrls(m_item->fileKey, false));
        const QPixmap pm = NetImageLoader::instance()->pixmap(url, px, NetImageLoader::Fit::Cover);
        // A null pixmap leaves the grey ground standing for now; the loader is then asked to
        // repaint this tile, which brings control back here.
        if (!pm.isNull())
            p.drawPixmap(r, pm, QRectF(pm.rect()));
        else
            NetImageLoader::instance()->repaintWhenReady(url, this);
    } else {
        error = true;
        p.fillRect(r, argb(0xFFE0E0E0));
    }
    p.fillRect(r, FontConfigs::getImageOverlay(AppTheme::current()));
    // The overlay above still needs the rounded clip to keep the corners clear; the text and the
    // remove mark are drawn without it.
    p.setClipping(false);
    if (error) {
        p.setPen(Qt::white);
        p.setFont(pixelFont(13, 600));
        p.drawText(r, Qt::AlignCenter, QStringLiteral("Error"));
    }
    // remove control
    const QRect rm = removeRect();
    const QRectF glyph = QRectF(rm).adjusted(2, 2, -2, -2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 0x40));
    p.drawEllipse(glyph);
    icons::paint(p, glyph.adjusted(3, 3, -3, -3), KIcon::Close, Qt::white, 1.8);
}

void ImageItemWidget::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (!rect().contains(pos))
        return;
    // The remove area lies inside the tile, so it has to be tested before the tap that opens the
    // preview. A release outside the tile does nothing.
    if (removeRect().contains(pos))
        emit removeTapped(m_item);
    else
        emit tapped(m_item);
}

// ---- panel

ImagePanelWidget::ImagePanelWidget(const QList<FileItemPtr> &images, QWidget *parent)
    : QWidget(parent), m_images(images), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("imagePanel"));
    // Never squeezed below its rows: tiles are fixed squares.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_column->setContentsMargins(12, 0, 12, 12);
    m_column->setSpacing(0);
    m_hint = new QLabel(S::bill_image_max_count(), this);
    m_hint->setObjectName(QStringLiteral("imageMaxHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setContentsMargins(0, 12, 0, 0);
    AppTheme::follow(m_hint, [hint = m_hint](const Theme &t) {
        hint->setStyleSheet(
            QStringLiteral("color: %1; font-size: 10px; background: transparent;").arg(t.hintColor.name()));
    });
    m_column->addWidget(m_hint);
    m_column->addStretch(1);
    // Items that this panel does not hold are passed over. Progress reaches the tiles only, while
    // imagesChanged is kept for an upload that has ended, well or badly.
    FileUploadProcessor::instance().addCallback(
        [this](const FileItemPtr &item) {
            if (!m_images.contains(item))
                return;
            // A refused picture goes: the toast said why, and a tile left behind would keep the
            // editors from saving.
            if (item->refused) {
                removeImage(item);
                return;
            }
            for (ImageItemWidget *t : tiles())
                if (t->item() == item)
                    t->refreshState(item->status, item->percent);
            if (item->status == FileItem::STATUS_SUCCESS || item->status == FileItem::STATUS_FAILED)
                emit imagesChanged();
        },
        this);
    // Comes last, as it needs the column and the hint to exist: the grid goes in at position 0,
    // above the hint and the stretch.
    rebuild();
}

ImagePanelWidget::~ImagePanelWidget() = default;

// Makes one remote item per key, in the order given. No list gives an empty result, empty keys are
// skipped and a repeated key gives two items.
QList<FileItemPtr> ImagePanelWidget::itemsOfKeys(const std::optional<QStringList> &keys)
{
    QList<FileItemPtr> out;
    if (keys)
        for (const QString &k : *keys)
            if (!k.isEmpty())
                out << FileItem::remote(k);
    return out;
}

// Size and corner hang on the same test, so resizeEvent() can compare the size alone and still
// catch a change of corner.
int ImagePanelWidget::getImageItemSize(const QWidget *context) { return Responsive::isMobile(context) ? 72 : 120; }
int ImagePanelWidget::getImageCorner(const QWidget *context) { return Responsive::isMobile(context) ? 8 : 16; }

// True for an empty panel as well. A failed upload counts as not ready, so it holds this at false
// until the picture is removed or succeeds.
bool ImagePanelWidget::isImagePrepared() const
{
    for (const FileItemPtr &i : m_images)
        if (!i->isUrl() && i->status != FileItem::STATUS_SUCCESS)
            return false;
    return true;
}

// None means that the panel has no pictures. Items without a usable key are left out silently, so
// the list may be shorter than the panel, even empty; isImagePrepared() tells whether uploads are
// still open.
std::optional<QStringList> ImagePanelWidget::getImageKeys() const
{
    if (m_images.isEmpty())
        return std::nullopt;
    QStringList keys;
    for (const FileItemPtr &i : m_images)
        if (i->isUrl() && i->fileKey && !i->fileKey->isEmpty())
            keys << *i->fileKey;
    return keys;
}

void ImagePanelWidget::clearImages()
{
    for (const FileItemPtr &i : std::as_const(m_images))
        FileUploadProcessor::instance().removeUploadFile(i);
    m_images.clear();
    rebuild();
    emit imagesChanged();
}

bool ImagePanelWidget::showsMaxHint() const { return m_hint && !m_hint->isHidden(); }

// Looked up in the current grid each time. The pointers last only until the next rebuild(), which
// deletes the grid with its tiles, so they must not be kept.
QList<ImageItemWidget *> ImagePanelWidget::tiles() const
{
    return m_grid ? m_grid->findChildren<ImageItemWidget *>() : QList<ImageItemWidget *>();
}

void ImagePanelWidget::processImage(const QStringList &files)
{
    if (files.isEmpty())
        return;
    // Dismissible: a tap closes it without stopping the intake.
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(this, true);
    try {
        // Files beyond the free places are dropped from the end without a message. With no place
        // left the count is zero or less and the loop does not run.
        const int count = qMin(int(files.size()), kMaxCount - int(m_images.size()));
        QList<FileItemPtr> added;
        for (int i = 0; i < count; ++i) {
            auto item = FileItem::local(files[i]);
            m_images << item;
            added << item;
        }
        // The items are already in m_images at this point; otherwise the upload callback would
        // take them for strangers and ignore their first changes.
        if (!added.isEmpty())
            FileUploadProcessor::instance().addUploadFiles(added);
        rebuild();
        emit imagesChanged();
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("taking pictures in failed: ") + QString::fromUtf8(e.what()));
    }
    // The pointer is null by now if the overlay was closed and deleted in the meantime.
    if (loading)
        loading->dismiss();
}

void ImagePanelWidget::startChooseImage()
{
    if (!AccountManager::instance().checkLogin())
        return;
    const std::optional<QStringList> files = file_pickers::chooseImages(this);
    // No list and an empty list differ: the first shows the failure message, the second goes to
    // processImage(), which returns without touching the panel.
    if (!files) {
        permission_helper::onNoImagePermission(this);
        return;
    }
    processImage(*files);
}

void ImagePanelWidget::removeImage(const FileItemPtr &item)
{
    // Taken out of the list before the processor is told, so the callback ignores any later news
    // of the item. An item already gone ends here, with no second rebuild or signal.
    if (!m_images.removeOne(item))
        return;
    FileUploadProcessor::instance().removeUploadFile(item);
    rebuild();
    emit imagesChanged();
}

void ImagePanelWidget::openPreview(const FileItemPtr &item)
{
    ImagePreviewPage::open(this, m_images, int(m_images.indexOf(item)), false);
}

QWidget *ImagePanelWidget::buildAddItem(const QString &kind)
{
    const int size = getImageItemSize(this);
    const int radius = getImageCorner(this);
    if (kind == QLatin1String("camera"))
        return new AddCell(kind, S::bill_image_by_camera(), size, radius, [this] {
            // No camera on this system: the cell is never laid out here.
            permission_helper::onNoCameraPermission(this);
        });
    if (kind == QLatin1String("gallery"))
        return new AddCell(kind, S::bill_image_by_gallery(), size, radius, [this] { startChooseImage(); });
    // Any other kind ends up here. The "add" cell opens the same chooser as "gallery"; only its
    // icon and label differ.
    return new AddCell(kind, S::bill_image_add(), size, radius, [this] { startChooseImage(); });
}

void ImagePanelWidget::resizeEvent(QResizeEvent *)
{
    // Rebuilds only when the layout crosses between the 72 and 120 pixel tiles. As rebuild()
    // records the new size, the resize events that follow from it stop here.
    if (getImageItemSize(this) != m_builtSize)
        rebuild();
}

void ImagePanelWidget::rebuild()
{
    const int n = int(m_images.size());
    QStringList cells;
    for (int i = 0; i < n; ++i)
        cells << QStringLiteral("image");
    // Four pictures on a phone leave room for both camera and gallery, which makes six cells; five
    // leave room for one, so a single cell stands for both. With six pictures nothing is added.
    if (n <= 4) {
        if (supportCamera())
            cells << QStringLiteral("camera");
        cells << QStringLiteral("gallery");
    } else if (n == 5) {
        cells << (supportCamera() ? QStringLiteral("add") : QStringLiteral("gallery"));
    }
    // From four pictures on, both rows are filled to three cells, so the columns line up: on a
    // desktop, four pictures and "gallery" make five cells and one empty place is added. Shorter
    // grids stay unpadded, and their last row is centred.
    if (n > 3)
        while (cells.size() < 6)
            cells << QStringLiteral("empty");
    m_rows.clear();
    for (int i = 0; i < cells.size(); i += 3)
        m_rows << cells.mid(i, 3);

    // Takes the old tiles along, and with them their decoded pictures: the new tiles read local
    // files again when first painted.
    delete m_grid;
    m_grid = new QWidget(this);
    m_grid->setObjectName(QStringLiteral("imageGrid"));
    auto *rows = new QVBoxLayout(m_grid);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const int size = getImageItemSize(this);
    const int radius = getImageCorner(this);
    m_builtSize = size;
    int index = 0;
    for (const QStringList &row : std::as_const(m_rows)) {
        rows->addSpacing(12);
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        // A stretch before the first cell and after each one shares the spare width equally, so a
        // full row has four equal gaps.
        line->addStretch(1);
        for (const QString &kind : row) {
            QWidget *cell;
            if (kind == QLatin1String("image")) {
                auto *tile = new ImageItemWidget(m_images[index++], size, radius);
                connect(tile, &ImageItemWidget::tapped, this, [this](const FileItemPtr &i) { openPreview(i); });
                connect(tile, &ImageItemWidget::removeTapped, this, [this](const FileItemPtr &i) { removeImage(i); });
                cell = tile;
            } else if (kind == QLatin1String("empty")) {
                cell = new QWidget;
                cell->setFixedSize(size, size);
            } else {
                cell = buildAddItem(kind);
            }
            line->addWidget(cell, 0, Qt::AlignTop);
            line->addStretch(1);
        }
        // Adding the line to the grid's layout also makes its cells children of m_grid, which
        // tiles() relies on to find them.
        rows->addLayout(line);
    }
    m_column->insertWidget(0, m_grid);
    m_hint->setVisible(n > 1);
    updateGeometry();
}

// ---- indicator

ImageIndicator::ImageIndicator(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("imageIndicator")); }

// The count is copied, not followed: this has to be called again whenever the panel's pictures
// change. A null panel counts as one without pictures and gives no text.
void ImageIndicator::setState(ImagePanelWidget *panel, bool open)
{
    m_open = open;
    const int n = panel ? int(panel->images().size()) : 0;
    m_text = n > 0 ? QStringLiteral("%1张").arg(n) : QString();
    updateGeometry();
    update();
}

QString ImageIndicator::text() const { return m_open ? QString() : m_text; }

QSize ImageIndicator::sizeHint() const
{
    // 20 pixels are kept for the arrow (16, with 2 on either side) and 4 more beside the text.
    // While open, or without pictures, the hint is just 20 x 24.
    const int textW = m_open || m_text.isEmpty() ? 0 : QFontMetrics(pixelFont(14)).horizontalAdvance(m_text) + 4;
    return {textW + 20, 24};
}

void ImageIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor hint = AppTheme::current().hintColor;
    const QRectF arrow(width() - 18, (height() - 16) / 2.0, 16, 16);
    if (m_open) {
        // Turning about the arrow's own centre makes the right chevron point down without moving
        // it; no text is drawn in this state.
        p.translate(arrow.center());
        p.rotate(90);
        p.translate(-arrow.center());
        icons::paint(p, arrow, KIcon::ChevronRight, hint);
        return;
    }
    p.setPen(hint);
    p.setFont(pixelFont(14));
    p.drawText(QRectF(0, 0, width() - 20, height()), Qt::AlignRight | Qt::AlignVCenter, m_text);
    icons::paint(p, arrow, KIcon::ChevronRight, hint);
}

// ---- permissions

namespace permission_helper {
void onNoCameraPermission(QWidget *) { seams::showToast(S::permission_toast(), true); }
void onNoImagePermission(QWidget *)
{
    // On a desktop the message says that choosing the picture failed, as the permission text is
    // meant for other devices.
    seams::showToast(DeviceUtils::isPCDevice() ? QStringLiteral("图片选择失败") : S::permission_toast(), true);
}
} // namespace permission_helper
