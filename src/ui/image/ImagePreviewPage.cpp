/*
 * Shows the pictures of a list one at a time on black, with zoom, pan, paging and saving. Every
 * change of picture goes through showIndex, called by the constructor, swipes and arrow keys; it
 * hands the item to PreviewView::setItem, which resets the view and reads the local file or asks
 * NetImageLoader for the remote one. Painting works from stateName, which asks the loader afresh,
 * so the loader's finished signal only has to trigger a repaint. saveImage is a coroutine over the
 * same loader and has to cope with the page closing while it waits.
 */
#include "ui/image/ImagePreviewPage.h"

#include "bean/Bill.h"
#include "utils/Clock.h"
#include "core/UiSeams.h"
#include "core/async/Detach.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/image/FilePickers.h"
#include "ui/image/ImageFileProcess.h"
#include "ui/image/ZoomGestures.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/ActivityIndicator.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "utils/PrivateFiles.h"
#include "utils/logger.h"

#include <QCoroSignal>
#include <QDir>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
// The view's request and saveImage both build the address here, so a remote picture has the same
// URL in both and the loader's state and bytes can be looked up by it.
QUrl fullUrlOf(const FileItem &item)
{
    if (item.url && !item.url->isEmpty())
        return QUrl(*item.url);
    return QUrl(Bill::getImageUrls(item.fileKey, false));
}
} // namespace

// ---- view

PreviewView::PreviewView(QWidget *parent) : QWidget(parent), m_spinner(new ActivityIndicator(32, this))
{
    m_spinner->setColor(Qt::white);
    m_spinner->hide();
    // Without this grab Qt sends no pinch events, and event() below would have nothing to turn
    // into a zoom.
    grabGesture(Qt::PinchGesture);
    // The signal is shared by all requests of the loader, so other pictures' URLs are ignored. The
    // success flag is not needed: the repaint asks the loader for the state.
    connect(NetImageLoader::instance(), &NetImageLoader::finished, this, [this](const QUrl &url, bool) {
        if (url == m_url)
            update();
    });
}

void PreviewView::setItem(const FileItemPtr &item)
{
    m_item = item;
    m_zoom = 1.0;
    m_pan = {};
    // currentImage prefers m_local, so an image left from the previous item would hide the new
    // remote one. m_url also stays empty for a local file, which keeps messageText from asking for
    // an HTTP error.
    m_local = {};
    m_url = QUrl();
    m_remote = {};
    m_remoteUrl = QUrl();
    if (item && item->isLocalFile()) {
        m_local = ImageFileProcess::readLocal(*item->path);
    } else if (item && item->isUrl()) {
        m_url = fullUrlOf(*item);
        NetImageLoader::instance()->request(m_url, true);
    }
    update();
}

void PreviewView::setZoom(double z)
{
    // qBound returns the limit itself, so the exact comparison with 1.0 holds. From zoom 1.1, one
    // wheel turn towards the user gives 1.1 / 1.15 = 0.957, which becomes 1.0, and dropping the
    // pan centres the picture again.
    m_zoom = qBound(1.0, z, kMaxZoom);
    if (m_zoom == 1.0)
        m_pan = {};
    update();
}

QString PreviewView::stateName() const
{
    if (!m_item || (!m_item->isLocalFile() && !m_item->isUrl()))
        return QStringLiteral("none");
    if (m_item->isLocalFile())
        return m_local.isNull() ? QStringLiteral("failed") : QStringLiteral("picture");
    switch (NetImageLoader::instance()->state(m_url)) {
    case NetImageLoader::State::Ready:
        return QStringLiteral("picture");
    case NetImageLoader::State::Failed:
        return QStringLiteral("failed");
    // Whatever is neither ready nor failed counts as loading and keeps the spinner turning.
    default:
        return QStringLiteral("loading");
    }
}

QString PreviewView::messageText() const
{
    const QString state = stateName();
    if (state == QLatin1String("none"))
        return QStringLiteral("NONE");
    if (state != QLatin1String("failed"))
        return {};
    // A local file that cannot be read has no HTTP error, so nothing follows.
    const QString httpError = m_url.isValid() ? NetImageLoader::instance()->httpErrorText(m_url) : QString();
    return QStringLiteral("加载失败 ") + httpError;
}

QImage PreviewView::currentImage()
{
    if (!m_local.isNull())
        return m_local;
    if (!m_url.isValid() || NetImageLoader::instance()->state(m_url) != NetImageLoader::State::Ready)
        return {};
    // The URL is remembered even when decoding gives a null image, so unreadable bytes are not
    // decoded again on every repaint; paintEvent then leaves the view black.
    if (m_remoteUrl != m_url) {
        m_remote = QImage::fromData(NetImageLoader::instance()->data(m_url));
        m_remoteUrl = m_url;
    }
    return m_remote;
}

void PreviewView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), Qt::black);
    const QString state = stateName();
    // The spinner is switched and centred during painting, so it follows both the loader's state
    // and a resize without further handlers.
    m_spinner->setVisible(state == QLatin1String("loading"));
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    const QColor hint = AppTheme::current().hintColor;
    if (state == QLatin1String("none") || state == QLatin1String("failed")) {
        p.setPen(hint);
        p.setFont(pixelFont(15));
        p.drawText(rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap, messageText());
        return;
    }
    const QImage img = currentImage();
    if (img.isNull())
        return;
    // The picture is fitted first and then zoomed about the view's centre. A 4000×2000 picture in
    // an 800×600 view fits at 800×400; at zoom 2 it is 1600×800 and, without pan, its top left
    // corner lies at (-400, -100).
    QSizeF s = QSizeF(img.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * m_zoom;
    const QPointF c = QRectF(rect()).center() + m_pan;
    p.drawImage(QRectF(c - QPointF(s.width() / 2, s.height() / 2), s), img);
}

void PreviewView::mousePressEvent(QMouseEvent *e)
{
    // m_press stays put for the whole drag and decides between tap and swipe; m_last moves along
    // and yields the pan steps.
    m_press = m_last = e->position();
    m_moved = false;
}

void PreviewView::mouseMoveEvent(QMouseEvent *e)
{
    if (!(e->buttons() & Qt::LeftButton))
        return;
    // Once set, the flag stays until the next press, so a drag that returns to its start is not
    // taken for a tap. 5 px across and 4 down make 9 and count as a move.
    if ((e->position() - m_press).manhattanLength() > 8)
        m_moved = true;
    if (m_zoom > 1.0) {
        m_pan += e->position() - m_last;
        update();
    }
    m_last = e->position();
}

void PreviewView::mouseReleaseEvent(QMouseEvent *e)
{
    const QPointF d = e->position() - m_press;
    if (!m_moved) {
        emit tapped();
        return;
    }
    // Only an unzoomed picture pages, because a drag on a zoomed one pans it. A drag of (-80, 30)
    // emits +1; (80, 90) is mostly vertical and emits nothing.
    if (m_zoom == 1.0 && qAbs(d.x()) > 60 && qAbs(d.x()) > qAbs(d.y()))
        emit swiped(d.x() < 0 ? 1 : -1);
}

void PreviewView::wheelEvent(QWheelEvent *e)
{
    // Each turn multiplies the zoom, so from 1.0 the seventh turn away from the user reaches the
    // 2.5 limit (1.15 to the seventh is about 2.66).
    setZoom(m_zoom * zoom_gestures::wheelFactor(e, 1.15));
    e->accept();
}

bool PreviewView::event(QEvent *e)
{
    if (const std::optional<qreal> scale = zoom_gestures::pinchScale(e)) {
        // scaleFactor is the change since the previous pinch event, not the total, so it is
        // multiplied onto the current zoom.
        setZoom(m_zoom * *scale);
        return true;
    }
    return QWidget::event(e);
}

// ---- page

ImagePreviewPage::ImagePreviewPage(QList<FileItemPtr> images, int initialIndex, bool canSave, QWidget *parent)
    : BasePage(parent), m_images(std::move(images))
{
    setObjectName(QStringLiteral("ImagePreviewPage"));
    setAutoFillBackground(true);
    // Only the background is the page's own; the rest follows the window's theme.
    QPalette pal;
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
    const QColor hint = AppTheme::current().hintColor;

    m_title = new StyledLabel(QString(), [](const Theme &t) { return t.bodySmall.withSize(17); });
    m_title->setObjectName(QStringLiteral("previewTitle"));
    KLAppBar::Options o;
    o.titleWidget = m_title;
    o.centerTitle = true;
    o.backgroundColor = Qt::black;
    o.withDivider = false;
    QWidget *close = KLAppBar::buildSimpleBarAction([this] { base::popPage(this); }, KIcon::Close, QString(),
                                                    QString(), hint);
    close->setObjectName(QStringLiteral("previewClose"));
    o.leading = close;
    if (canSave) {
        QWidget *save = KLAppBar::buildSimpleBarAction([this] { async::startDetached(saveImage(), "save picture"); },
                                                       KIcon::None, S::common_save(), QString(), hint);
        save->setObjectName(QStringLiteral("previewSave"));
        o.actions = {save};
    }
    auto *bar = new KLAppBar(o);
    m_view = new PreviewView;
    connect(m_view, &PreviewView::tapped, this, [this] { base::popPage(this); });
    // At either end the new index is out of range and showIndex ignores it, so paging does not
    // wrap round.
    connect(m_view, &PreviewView::swiped, this, [this](int d) { showIndex(m_index + d); });
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(bar);
    col->addWidget(m_view, 1);
    // showIndex skips the index already shown; starting from 0 would leave the first picture
    // unloaded.
    m_index = -1;
    // An index of 9 for three pictures becomes 2. For an empty list it is 0, which showIndex
    // refuses, so m_index stays -1 and the title empty.
    showIndex(qBound(0, initialIndex, qMax(0, int(m_images.size()) - 1)));
}

ImagePreviewPage *ImagePreviewPage::open(QWidget *context, QList<FileItemPtr> images, int initialIndex, bool canSave)
{
    auto *page = new ImagePreviewPage(std::move(images), initialIndex, canSave);
    base::gotoPage(context, page);
    // The arrow keys reach keyPressEvent only while the page has the focus.
    page->setFocus();
    return page;
}

QString ImagePreviewPage::titleText() const
{
    return QStringLiteral("%1/%2").arg(m_index + 1).arg(m_images.size());
}

void ImagePreviewPage::showIndex(int index)
{
    // Showing the same index again would reset zoom and pan, so it is refused too.
    if (m_images.isEmpty() || index < 0 || index >= m_images.size() || index == m_index)
        return;
    m_index = index;
    m_title->setText(titleText());
    m_view->setItem(m_images[index]);
}

QUrl ImagePreviewPage::currentUrl() const
{
    if (m_index < 0 || m_index >= m_images.size())
        return {};
    return fullUrlOf(*m_images[m_index]);
}

void ImagePreviewPage::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Right)
        showIndex(m_index + 1);
    else if (e->key() == Qt::Key_Left)
        showIndex(m_index - 1);
    else
        BasePage::keyPressEvent(e);
}

QCoro::Task<> ImagePreviewPage::saveImage()
{
    QPointer<ImagePreviewPage> self = this;
    // Taken before the first wait, so the file holds the picture shown at the tap even if the page
    // moves on to another.
    const QUrl url = currentUrl();
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(this, false);
    NetImageLoader *loader = NetImageLoader::instance();
    // Waiting is right only while the request is still running; otherwise its signal may already
    // have gone out. The signal also fires for other pictures, hence the loop until the URL
    // matches.
    if (loader->request(url, true) == NetImageLoader::State::Loading) {
        while (true) {
            const std::tuple<QUrl, bool> done = co_await qCoro(loader, &NetImageLoader::finished);
            if (std::get<0>(done) == url)
                break;
        }
    }
    // Whether the fetch worked is judged by the bytes alone: none means failure. They are later
    // written as received, without decoding.
    const QByteArray bytes = loader->data(url);
    // The box is dismissed before the check of the page, so it goes away even when the page has
    // been closed meanwhile.
    if (loading)
        loading->dismiss();
    if (!self)
        co_return;
    if (bytes.isEmpty()) {
        // The picture could not be fetched: the tap on Save gets its answer.
        logger::d(QStringLiteral("picture to save not loaded: ") + url.toString(QUrl::RemoveQuery));
        seams::showToast(QStringLiteral("图片保存失败"), true);
        co_return;
    }
    const QString name = QStringLiteral("KL%1.jpg").arg(kclock::nowSec());
    const QString suggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).filePath(name);
    const QString target = file_pickers::chooseSaveFile(this, suggested);
    if (target.isEmpty())
        co_return; // cancelled: nothing was saved, so nothing is said
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failure at any
    // step leaves an existing file as it was. The permissions are set before the bytes go in, and
    // a short write counts as a failure.
    QSaveFile f(target);
    if (f.open(QIODevice::WriteOnly) && f.setPermissions(private_files::kFileMode) && f.write(bytes) == bytes.size()
        && f.commit()) {
        seams::showToast(QStringLiteral("图片已保存！"));
    } else {
        logger::w(QStringLiteral("picture save failed"));
        seams::showToast(QStringLiteral("图片保存失败"), true);
    }
}
