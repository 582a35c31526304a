/*
 * Shows an avatar and lets the user replace it with a random one or, where offered, an uploaded
 * photo. m_current is the single source: each change sets it, then redraw() brings picture, badge,
 * buttons and credit into line, and onChanged tells the owner. A photo passes through tips sheet,
 * file picker, crop page and upload, and m_current changes only when the last of these succeeds.
 * These steps may outlast the widget, so they reach it through a QPointer. A foldable widget
 * starts as the bare picture with a badge and opens on a click.
 */
#include "ui/account/avatar/AvatarChangeWidget.h"

#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/functions.h"
#include "core/network/ObjectUpload.h"
#include "core/network/api/CommonAPI.h"
#include "ui/account/avatar/RandomAvatarGenerator.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/netimage/NetImageView.h"
#include "ui/image/FilePickers.h"
#include "ui/image/ImageCropPage.h"
#include "ui/image/ImagePanelWidget.h"
#include "ui/image/UploadImageTipsSheet.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "utils/logger.h"

#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The small black badge with a white pencil at the avatar's lower right.
class EditBadge : public QWidget {
public:
    explicit EditBadge(QWidget *parent) : QWidget(parent) { setFixedSize(24, 24); }

protected:
    // The pencil is two strokes: a diagonal from lower left to upper right for the shaft, and a
    // short level line at its tip.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 200));
        p.drawRoundedRect(rect(), 6, 6);
        QPen pen(Qt::white, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(7, 17), QPointF(16, 8));
        p.drawLine(QPointF(6, 18), QPointF(9, 18));
    }
};
} // namespace

// An empty avatar string counts as none, so it too is replaced by a random picture below instead
// of being shown as a blank.
AvatarChangeWidget::AvatarChangeWidget(const Options &o, QWidget *parent)
    : QWidget(parent)
    , m_o(o)
    , m_current(o.avatar && !o.avatar->isEmpty() ? o.avatar : std::nullopt)
    , m_folded(o.foldable)
{
    setObjectName(QStringLiteral("AvatarChangeWidget"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 12);
    col->setSpacing(0);
    auto *holder = new QWidget(this);
    holder->setFixedSize(80, 80);
    m_image = new NetImageView(QUrl(), QSize(80, 80), NetImageLoader::Fit::Cover, 40, holder);
    m_image->setObjectName(QStringLiteral("avatarImage"));
    // Clicks on the picture are caught by eventFilter() here, which folds and unfolds the editor.
    m_image->installEventFilter(this);
    m_badge = new EditBadge(holder);
    // 56 + 24 = 80, so the badge sits flush in the lower right corner of the holder.
    m_badge->move(56, 56);
    // Without this the badge would swallow clicks on its corner, and they would never reach the
    // picture's event filter.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    col->addWidget(holder, 0, Qt::AlignHCenter);

    m_unfolded = new QWidget(this);
    auto *ul = new QVBoxLayout(m_unfolded);
    ul->setContentsMargins(0, 4, 0, 0);
    ul->setSpacing(0);
    m_credit = new StyledLabel(QStringLiteral("© 头像插画作者保留版权"), roles::hint, m_unfolded);
    m_credit->setObjectName(QStringLiteral("avatarCredit"));
    m_credit->setAlignment(Qt::AlignCenter);
    ul->addWidget(m_credit);
    ul->addSpacing(12);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *refresh = new KitButton(QString(), KitButton::Kind::Outlined, m_unfolded);
    refresh->setObjectName(QStringLiteral("avatarRandom"));
    refresh->setLeadingIcon(KIcon::Refresh);
    refresh->setMinHeight(28);
    // Alone, the refresh button is 72 wide; beside the upload button both have a minimum of 42
    // with a gap of 12.
    refresh->setMinimumWidth(o.uploadOffered ? 42 : 72);
    connect(refresh, &KitButton::activated, this, [this] { newRandom(); });
    buttons->addWidget(refresh);
    if (o.uploadOffered) {
        buttons->addSpacing(12);
        auto *camera = new KitButton(QString(), KitButton::Kind::Outlined, m_unfolded);
        camera->setObjectName(QStringLiteral("avatarUpload"));
        camera->setLeadingIcon(KIcon::Camera);
        camera->setMinHeight(28);
        camera->setMinimumWidth(42);
        connect(camera, &KitButton::activated, this, [this] { chooseOwnPhoto(); });
        buttons->addWidget(camera);
    }
    buttons->addStretch(1);
    ul->addLayout(buttons);
    col->addWidget(m_unfolded);

    // The first random avatar is reported from inside the constructor, so the callback must not
    // rely on the owner already holding a pointer to this widget. An avatar that was passed in is
    // not reported back.
    if (!m_current) {
        m_current = RandomAvatarGenerator::getRandomImageKey();
        if (m_o.onChanged)
            m_o.onChanged(*m_current);
    }
    // Comes last because it needs all the child widgets, and it also sets their first visibility
    // from m_folded.
    redraw();
}

void AvatarChangeWidget::newRandom()
{
    m_current = RandomAvatarGenerator::getRandomImageKey();
    redraw();
    if (m_o.onChanged)
        m_o.onChanged(*m_current);
}

// Each callback tests the QPointer again, since the widget can be destroyed while a sheet, picker
// or crop page is open.
void AvatarChangeWidget::chooseOwnPhoto()
{
    QPointer<AvatarChangeWidget> self(this);
    UploadImageTipsSheet::show(this, [self] {
        if (!self)
            return;
        const std::optional<QStringList> files = file_pickers::chooseImages(self);
        // No value and an empty list differ: without a value no picture could be picked and the
        // permission notice appears, whereas an empty list means nothing was chosen and ends
        // quietly.
        if (!files) {
            logger::d(QStringLiteral("avatar: no picture could be picked"));
            permission_helper::onNoImagePermission(self);
            return;
        }
        if (files->isEmpty())
            return;
        ImageCropPage::open(self, files->first(), 720, 720, [self](std::optional<QString> cropped) {
            if (self && cropped)
                async::startDetached(self->uploadCropped(*cropped), "avatar upload");
        });
    });
}

// The path is taken by value so the coroutine keeps its own copy; a reference to the callback's
// string would dangle after the first suspension.
QCoro::Task<> AvatarChangeWidget::uploadCropped(QString path)
{
    QPointer<AvatarChangeWidget> self(this);
    functions::toast(QStringLiteral("上传头像..."));
    try {
        const auto token = co_await CommonAPI().getUploadToken(session_hooks::userIdOrEmpty(), 2);
        if (token.ec != 200 || !token.data || token.data->isEmpty())
            co_return; // the request layer has said why
        const std::optional<QString> key = functions::getUploadFileKey(2);
        if (!key)
            co_return;
        logger::d(QStringLiteral("avatar key ") + *key);
        const std::optional<QString> stored = co_await object_upload::uploadFile(path, *key, *token.data);
        if (!stored) {
            // The avatar stays; the cropped file stays where the crop page left it.
            logger::w(QStringLiteral("avatar upload failed"));
            co_return;
        }
        // The cropped file is removed only once the upload is stored, and before the widget is
        // tested, so it does not linger when the widget has gone.
        QFile::remove(path);
        if (!self)
            co_return;
        // The upload's result is turned into the avatar's form before it becomes current, so
        // redraw() and the owner get the same value.
        self->m_current = RandomAvatarGenerator::assembleUploadUserAvatar(*stored);
        self->redraw();
        if (self->m_o.onChanged)
            self->m_o.onChanged(*self->m_current);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("avatar upload: ") + QString::fromUtf8(e.what()));
    }
}

// A widget that is not foldable ignores a request to fold: on && false leaves m_folded false.
void AvatarChangeWidget::setFolded(bool on)
{
    m_folded = on && m_o.foldable;
    redraw();
}

bool AvatarChangeWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_image && event->type() == QEvent::MouseButtonRelease) {
        // A folded picture opens, an open one folds only if foldable. The release is consumed in
        // either case, so the image view never handles it itself.
        if (m_folded)
            setFolded(false);
        else if (m_o.foldable)
            setFolded(true);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Badge and button block exclude each other: folded shows the badge, unfolded the block.
void AvatarChangeWidget::redraw()
{
    m_image->setUrl(RandomAvatarGenerator::loadUrl(m_current.value_or(QString())));
    m_badge->setVisible(m_folded);
    m_unfolded->setVisible(!m_folded);
    // The credit keeps its place; it only shows for the random pictures.
    const bool random = RandomAvatarGenerator::isRandomAvatar(m_current.value_or(QString()));
    m_credit->setProperty("creditShown", random);
    m_credit->setText(random ? QStringLiteral("© 头像插画作者保留版权") : QString());
    // One line's height is reserved even when the text is empty, so the buttons below do not jump
    // when switching between a random and an uploaded picture.
    m_credit->setMinimumHeight(m_credit->fontMetrics().height());
}
