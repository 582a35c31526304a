#include "ui/account/avatar/AvatarChangeWidget.h"

#include "ui/account/avatar/RandomAvatarGenerator.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/netimage/NetImageView.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"

#include <QEvent>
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
    m_image->installEventFilter(this);
    m_badge = new EditBadge(holder);
    m_badge->move(56, 56);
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
    refresh->setMinimumWidth(o.uploadOffered ? 42 : 72);
    connect(refresh, &KitButton::activated, this, [this] { newRandom(); });
    buttons->addWidget(refresh);
    buttons->addStretch(1);
    ul->addLayout(buttons);
    col->addWidget(m_unfolded);

    if (!m_current) {
        m_current = RandomAvatarGenerator::getRandomImageKey();
        if (m_o.onChanged)
            m_o.onChanged(*m_current);
    }
    redraw();
}

void AvatarChangeWidget::newRandom()
{
    m_current = RandomAvatarGenerator::getRandomImageKey();
    redraw();
    if (m_o.onChanged)
        m_o.onChanged(*m_current);
}

void AvatarChangeWidget::setFolded(bool on)
{
    m_folded = on && m_o.foldable;
    redraw();
}

bool AvatarChangeWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_image && event->type() == QEvent::MouseButtonRelease) {
        if (m_folded)
            setFolded(false);
        else if (m_o.foldable)
            setFolded(true);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AvatarChangeWidget::redraw()
{
    m_image->setUrl(RandomAvatarGenerator::loadUrl(m_current.value_or(QString())));
    m_badge->setVisible(m_folded);
    m_unfolded->setVisible(!m_folded);
    // The credit keeps its place; it only shows for the random pictures.
    const bool random = RandomAvatarGenerator::isRandomAvatar(m_current.value_or(QString()));
    m_credit->setProperty("creditShown", random);
    m_credit->setText(random ? QStringLiteral("© 头像插画作者保留版权") : QString());
    m_credit->setMinimumHeight(m_credit->fontMetrics().height());
}
