/*
 * Presents the benefits of logging in and leads to the login page, either as a full panel or as a
 * small card. The panel puts a greeting, tip rows and two buttons into the scroller of
 * account_nav, so it narrows and scrolls like the login form; its second button goes to the bill
 * editor without a login. The card comes from login_pop::buildLoginTips(). Neither checks the
 * login state, so whoever creates them decides when they are shown.
 */
#include "ui/account/LoginTipsWidget.h"

#include "texts/S.h"
#include "ui/account/AccountNav.h"
#include "ui/account/LoginPage.h"
#include "ui/common/Decorations.h"
#include "ui/startup/RootHooks.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/SmallViews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// Font and colour come from the theme current at the call. The colour goes into the WindowText
// role, which QLabel uses for its text, and word wrap lets a long hint grow in height instead of
// widening its card.
QLabel *hintLabel(const QString &text, QWidget *parent)
{
    const Theme &t = AppTheme::current();
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    const TextStyle s = base::buildHintTextStyle(t);
    l->setFont(s.font());
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, t.hintColor);
    l->setPalette(p);
    return l;
}

// The tip card: a tap anywhere opens the login page.
class LoginTipCard : public CardBox {
public:
    explicit LoginTipCard(QWidget *parent) : CardBox(parent)
    {
        setObjectName(QStringLiteral("loginTipCard"));
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 12, 14);
        // Stretch 1 gives the text the free width and keeps the arrow at the right edge.
        row->addWidget(hintLabel(S::login_tip_without_login_hint(), this), 1);
        row->addWidget(new ArrowIndicator(this));
    }

protected:
    // The widget that took the press also gets the release when the pointer has left it. Testing
    // the position lets the user cancel a tap by dragging off the card.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (rect().contains(e->position().toPoint()))
            LoginPage::open(this);
    }
};

} // namespace

LoginTipsWidget::LoginTipsWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LoginTipsWidget"));
    const Theme &t = AppTheme::current();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *card = new CardBox(this);
    card->setCorners(base::buildRoundCorner(false, false, false, false, 12));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(24, 24, 24, 20);
    col->setSpacing(0);
    auto *hi = new QLabel(S::common_hi(), card);
    hi->setFont(account_nav::headingFont());
    auto *welcome = new QLabel(S::common_welcome(), card);
    welcome->setFont(account_nav::headingFont());
    col->addWidget(hi);
    col->addWidget(welcome);
    col->addSpacing(20);
    // Each row gets its own badge colour and mark; the rows appear in the order in which they are
    // added here.
    col->addWidget(_buildLoginTipItem(card, QStringLiteral("云"), QColor(0x37, 0x92, 0xFA), S::login_tip_cloud(),
                                      S::login_tip_cloud_hint()));
    col->addWidget(_buildLoginTipItem(card, QStringLiteral("离"), QColor(0x26, 0xA6, 0x9A), S::login_tip_offline(),
                                      S::login_tip_offline_hint()));
    col->addWidget(_buildLoginTipItem(card, QStringLiteral("资"), QColor(0xFF, 0x98, 0x00), S::asset_title(),
                                      S::login_tip_asset_hint()));
    col->addWidget(_buildLoginTipItem(card, QStringLiteral("统"), QColor(0xAB, 0x47, 0xBC), S::statistics_title(),
                                      S::login_tip_stat_hint()));
    col->addSpacing(20);
    m_login = new KitButton(S::login_tip_now(), KitButton::Kind::Filled, card);
    m_login->setObjectName(QStringLiteral("loginNowButton"));
    m_login->setMinHeight(44);
    col->addWidget(m_login);
    col->addSpacing(12);
    m_try = new KitButton(S::login_tip_try(), KitButton::Kind::Outlined, card);
    m_try->setObjectName(QStringLiteral("tryButton"));
    m_try->setMinHeight(44);
    col->addWidget(m_try);
    col->addSpacing(14);
    auto *note = hintLabel(S::login_tip_without_login_hint(), card);
    note->setAlignment(Qt::AlignCenter);
    note->setAccessibleName(QString());
    col->addWidget(note);

    auto *frame = new QWidget(this);
    auto *fl = new QVBoxLayout(frame);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->addWidget(card);
    // The side margins of 16 come off what the width frame leaves: of 400 the card gets 368.
    outer->addWidget(account_nav::buildFormScroller(frame, this, 16, 16));

    // The panel itself is passed as the context from which the window and its page stack are
    // found.
    connect(m_login, &KitButton::activated, this, [this] { LoginPage::open(this); });
    connect(m_try, &KitButton::activated, this, [this] { root_hooks::openBillEditor(this); });
    Q_UNUSED(t);
}

// The row has margins of 10 above and below and the card's column has no spacing, so the contents
// of neighbouring rows stand 20 apart.
QWidget *LoginTipsWidget::_buildLoginTipItem(QWidget *parent, const QString &glyph, const QColor &color,
                                             const QString &title, const QString &hint)
{
    const Theme &t = AppTheme::current();
    auto *row = new QWidget(parent);
    auto *hl = new QHBoxLayout(row);
    hl->setContentsMargins(0, 10, 0, 10);
    hl->setSpacing(14);
    // Top alignment keeps the badge beside the title when the hint wraps to several lines.
    hl->addWidget(new CircleBadge(32, color, Qt::white, glyph, row), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *tl = new QLabel(title, row);
    // Works on a copy of the theme's font, so the fixed size of 15 affects this title alone.
    QFont tf = t.titleMedium.font();
    tf.setPixelSize(15);
    tl->setFont(tf);
    texts->addWidget(tl);
    texts->addWidget(hintLabel(hint, row));
    hl->addLayout(texts, 1);
    return row;
}

namespace login_pop {
// The context becomes the card's parent and so owns it; putting the card into a layout is left to
// the caller.
QWidget *buildLoginTips(QWidget *context) { return new LoginTipCard(context); }
} // namespace login_pop
