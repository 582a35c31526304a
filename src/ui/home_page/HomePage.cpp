/*
 * Builds the home for the current window and session. HomePage picks a layout (token view, phone,
 * or a navigation column beside a page) and replaces its content when a resize, a login change or
 * a navigation tap calls for it. MainLeftSide lists the entries and reports the tapped key, which
 * HomePage turns into the page beside it and the phone home into a pushed page. The month is
 * shared through homeTimeProvider, so bars, lists and opened pages agree on it. The navigation
 * column outlives content changes, while the other widgets are made anew.
 */
#include "ui/home_page/HomePage.h"

#include "account/AccountManager.h"
#include "account/LoginTokenRefresher.h"
#include "core/async/Detach.h"
#include "core/vibrate/vibrate.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/asset/AssetHelper.h"
#include "ui/asset/preview/AssetListPage.h"
#include "ui/base/BasePage.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/PageEvents.h"
#include "ui/calendarhub/CalendarHubPage.h"
#include "ui/common/Decorations.h"
#include "ui/common/FloatingButtons.h"
#include "ui/common/LayoutClear.h"
#include "ui/common/PressHold.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/home_page/HomeState.h"
#include "ui/home_page/HomeWidgets.h"
#include "ui/home_page/mainbilllist/MainBillListForMobile.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/ActivityIndicator.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/icons/KitIcons.h"
#include "utils/DeviceUtils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
// The key picks the icon and the page and ends the widget's object name; the title is what the
// user reads.
struct Entry {
    QString key, title;
};

// Strokes the icon in the given colour inside the box, less 3 pixels on each side: a 24 pixel box
// leaves 18 to draw in. A key without a drawing of its own, such as "feedback", gets a plain
// rounded square. The painter's state is saved and restored, so callers keep their pen and brush.
void paintEntryIcon(QPainter &p, const QRectF &b, const QString &key, const QColor &c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QRectF r = b.adjusted(3, 3, -3, -3);
    if (key == QLatin1String("bills")) {
        QPainterPath h;
        h.moveTo(r.left(), r.top() + r.height() * 0.45);
        h.lineTo(r.center().x(), r.top());
        h.lineTo(r.right(), r.top() + r.height() * 0.45);
        p.drawPath(h);
        p.drawRect(QRectF(r.left() + 3, r.top() + r.height() * 0.4, r.width() - 6, r.height() * 0.6));
    } else if (key == QLatin1String("assets") || key == QLatin1String("cards")) {
        p.drawRoundedRect(QRectF(r.left(), r.top() + 3, r.width(), r.height() - 6), 3, 3);
        p.drawLine(QPointF(r.left(), r.top() + 8), QPointF(r.right(), r.top() + 8));
    } else if (key == QLatin1String("budgets")) {
        p.drawEllipse(r);
        p.drawLine(r.center(), QPointF(r.center().x(), r.top()));
        p.drawLine(r.center(), QPointF(r.right(), r.center().y()));
    } else if (key == QLatin1String("search")) {
        p.drawEllipse(QRectF(r.left(), r.top(), r.width() * 0.7, r.height() * 0.7));
        p.drawLine(QPointF(r.left() + r.width() * 0.62, r.top() + r.height() * 0.62), r.bottomRight());
    } else if (key == QLatin1String("baoxiao")) {
        p.drawRoundedRect(r.adjusted(0, 2, 0, -2), 2, 2);
        p.drawLine(QPointF(r.left() + r.width() * 0.35, r.top() + 2), QPointF(r.left() + r.width() * 0.35, r.bottom() - 2));
    } else if (key == QLatin1String("install_repeat")) {
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock:
        // the arc starts at 30 degrees and sweeps 280, leaving a gap of 80.
        p.drawArc(r, 30 * 16, 280 * 16);
        p.drawLine(QPointF(r.right() - 1, r.top() + 2), QPointF(r.right() - 1, r.top() + 7));
    } else if (key == QLatin1String("settings")) {
        p.drawEllipse(r.adjusted(4, 4, -4, -4));
        p.drawEllipse(r);
    } else {
        p.drawRoundedRect(r, 4, 4);
    }
    p.restore();
}

// One entry of the navigation list.
class NavEntry : public QWidget {
public:
    // The highlight is fixed at construction. To move it, MainLeftSide::rebuild makes new entries
    // instead of changing the old ones.
    NavEntry(const Entry &e, bool highlighted, bool drawer, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_e(e), m_hl(highlighted), m_drawer(drawer), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("nav_") + e.key);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(48);
        setAccessibleName(e.title);
    }
    bool highlighted() const { return m_hl; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // In the drawer an entry fills its whole row with square corners; in the column it is a
        // rounded card set in from the edges.
        QRectF box = m_drawer ? QRectF(rect()) : QRectF(rect()).adjusted(8, 2, -8, -2);
        QColor bg = m_drawer ? Qt::transparent : t.cardColor;
        // The highlight is tested before the hover, so the current entry does not change its
        // background under the mouse.
        if (m_hl) {
            bg = t.secondary;
            bg.setAlphaF(0.2);
        } else if (m_hover) {
            bg = m_drawer ? t.textMain : t.secondary;
            bg.setAlphaF(m_drawer ? 0.05 : 0.12);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(box, m_drawer ? 0 : 8, m_drawer ? 0 : 8);
        const QColor ic = m_hl ? t.secondary : QColor(0x87, 0x90, 0x99);
        paintEntryIcon(p, QRectF(box.left() + 16, box.center().y() - 12, 24, 24), m_e.key, ic);
        p.setFont(pixelFont(15, m_hl ? 600 : 0));
        p.setPen(m_hl ? t.secondary : t.textMain);
        // The text starts 54 pixels into the box (16 margin, 24 icon, 14 gap). With 60 taken off
        // the width it ends 6 pixels before the right edge.
        p.drawText(QRectF(box.left() + 16 + 24 + 14, box.top(), box.width() - 60, box.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, m_e.title);
    }
    void enterEvent(QEnterEvent *) override { m_hover = true; update(); }
    void leaveEvent(QEvent *) override { m_hover = false; update(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The tap counts on release and only inside the entry, so sliding off before letting go
        // cancels it.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    Entry m_e;
    bool m_hl, m_drawer, m_hover = false;
    std::function<void()> m_onTap;
};

// The user header of the navigation list.
class UserHeader : public QWidget {
public:
    // The accessible texts are read once, here, while painting reads the session each time. After
    // a login or logout the header is therefore made anew by MainLeftSide::rebuild.
    explicit UserHeader(bool drawer, QWidget *parent) : QWidget(parent), m_drawer(drawer)
    {
        setObjectName(QStringLiteral("userHeader"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(150);
        setAccessibleName(nameText());
        setAccessibleDescription(home_hooks::isLoggedIn() ? daysText() : QString());
    }

    // The user's name, blanks at both ends removed ("未登录" when nobody is logged in).
    static QString nameText()
    {
        if (!home_hooks::isLoggedIn())
            return S::account_login_not();
        const std::optional<User> &user = AccountManager::instance().user;
        // A session can have a user id before its user record is there; the id then stands in for
        // the name. A record without a name gives an empty text.
        return user ? user->name.value_or(QString()).trimmed() : home_hooks::userId().trimmed();
    }
    // "已使用 N 天": whole days since registration, at least 1.
    static QString daysText()
    {
        std::optional<User> &user = AccountManager::instance().user;
        // Without a user record the count falls back to 1.
        const qint64 days = user ? user->dayCount() : 1;
        return S::register_day_prefix() + QLatin1Char(' ') + QString::number(days) + QLatin1Char(' ')
               + S::register_day_suffix();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!m_drawer)
            p.fillRect(rect(), t.cardColor);
        const bool logged = home_hooks::isLoggedIn();
        std::optional<User> &user = AccountManager::instance().user;
        const QRectF circle(24, 24, 64, 64);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE0, 0xE0, 0xE0));
        p.drawEllipse(circle);
        QPixmap avatar;
        if (logged && user && user->avatar && !user->avatar->isEmpty()) {
            const QUrl url(*user->avatar);
            const qreal dpr = devicePixelRatioF();
            // The picture is asked for in device pixels so that it stays sharp: at a ratio of 2,
            // the 64 pixel circle needs 128 by 128.
            avatar = NetImageLoader::instance()->pixmap(url, QSize(int(64 * dpr), int(64 * dpr)), NetImageLoader::Fit::Cover);
            // While there is no picture yet, this paint goes on to the placeholder and the header
            // asks to be repainted once the picture has arrived.
            if (avatar.isNull())
                NetImageLoader::instance()->repaintWhenReady(url, this);
        }
        if (!avatar.isNull()) {
            QPainterPath clip;
            clip.addEllipse(circle);
            // The clip cuts the square picture to the circle. It must be undone before the texts
            // below, which lie outside the circle and would otherwise vanish.
            p.save();
            p.setClipPath(clip);
            p.drawPixmap(circle.toRect(), avatar);
            p.restore();
        } else {
            p.setBrush(QColor(0xBD, 0xBD, 0xBD));
            p.drawEllipse(QRectF(44, 36, 24, 24));
            // The upper half of an ellipse (0 to 180 degrees) makes the shoulders of the
            // placeholder figure, below the head.
            p.drawChord(QRectF(34, 62, 44, 40), 0, 180 * 16);
        }
        p.setFont(pixelFont(16, 700));
        p.setPen(t.textMain);
        const QRect nameRect(24, 96, width() - 40, 24);
        // A name too long for the line ends in an ellipsis instead of being cut through a letter.
        p.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(nameText(), Qt::ElideRight, nameRect.width()));
        if (logged) {
            p.setFont(pixelFont(12));
            p.setPen(t.textCaption);
            p.drawText(QRect(24, 120, width() - 40, 20), Qt::AlignVCenter | Qt::AlignLeft, daysText());
        }
    }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        // The same tap leads to the account page or to the login page, decided at the moment of
        // the tap and not when the header was built.
        if (home_hooks::isLoggedIn())
            base::gotoPage(this, home_hooks::makePage(QStringLiteral("account"), QStringLiteral("账户信息")));
        else
            home_hooks::openLoginPage(this);
    }

private:
    bool m_drawer;
};

// Serves both the navigation entries and the title bars of the pages they open, so the two always
// read the same. An unknown key is returned as its own title.
QString titleOfKey(const QString &key)
{
    if (key == QLatin1String("bills"))
        return QStringLiteral("主页");
    if (key == QLatin1String("assets"))
        return S::asset_title();
    if (key == QLatin1String("budgets"))
        return S::budget_manage_title();
    if (key == QLatin1String("baoxiao"))
        return S::baoxiao_title();
    if (key == QLatin1String("search"))
        return S::search_title();
    if (key == QLatin1String("cards"))
        return S::card_manage_title();
    if (key == QLatin1String("feedback"))
        return S::feedback_title();
    if (key == QLatin1String("install_repeat"))
        return S::repeattask_installment_title();
    if (key == QLatin1String("settings"))
        return S::title_settings_about();
    return key;
}

// The drawer: the navigation list sliding over a dimmed page.
class Drawer : public QWidget {
public:
    // The drawer holds a MainLeftSide in its drawer form and passes the tapped key on through
    // onSwitch. It covers the whole page: the list sits at the left, and the rest is the dimmed
    // area that closes it.
    Drawer(std::function<void(const QString &)> onSwitch, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("drawer"));
        nav = new MainLeftSide(std::move(onSwitch), true, this);
    }
    MainLeftSide *nav;

protected:
    // The list is at most 304 pixels wide and leaves at least 56 for the dimmed area: a 400 pixel
    // page gives 304, a 320 pixel page gives 264.
    void resizeEvent(QResizeEvent *) override { nav->setGeometry(0, 0, qMin(304, width() - 56), height()); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 110));
        p.fillRect(nav->geometry(), AppTheme::current().cardColor);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The drawer is only hidden, so the next opening reuses it.
        if (!nav->geometry().contains(e->position().toPoint()))
            hide();
    }
};

// The phone tab bar: bills, the add button, assets.
class HomePageTabBar : public QWidget {
public:
    // Three cells of equal width, numbered 0 for bills, 1 for the add button and 2 for assets.
    // Cell 1 is never a current tab, so onTab reports only 0 or 2. The hold timer calls add(true)
    // by itself while the button is kept pressed.
    HomePageTabBar(int current, std::function<void(int)> onTab, std::function<void(bool)> onAdd,
                   QWidget *parent)
        : QWidget(parent), m_current(current), m_onTab(std::move(onTab)), m_onAdd(std::move(onAdd)),
          m_hold([this] { add(true); }, this)
    {
        setObjectName(QStringLiteral("homeTabBar"));
        setFixedHeight(60);
    }
    void setCurrent(int i) { m_current = i; update(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), t.cardColor);
        QColor line = t.hintColor;
        line.setAlphaF(0.3);
        p.setPen(QPen(line, 0.5));
        p.drawLine(0, 0, width(), 0);
        const int w = width() / 3;
        // Draws one tab, icon above label, in cell i; only the current tab takes the accent
        // colour.
        auto part = [&](int i, const QString &key, const QString &label, bool on) {
            const QColor c = on ? t.secondary : t.hintColor;
            paintEntryIcon(p, QRectF(i * w + w / 2.0 - 12, 8, 24, 24), key, c);
            p.setFont(pixelFont(11));
            p.setPen(c);
            p.drawText(QRect(i * w, 34, w, 18), Qt::AlignCenter, label);
        };
        part(0, QStringLiteral("bills"), S::bill(), m_current == 0);
        part(2, QStringLiteral("assets"), S::asset_title_short(), m_current == 2);
        p.setPen(Qt::NoPen);
        p.setBrush(t.secondary);
        const QRectF c(w + w / 2.0 - 22, 8, 44, 44);
        p.drawEllipse(c);
        icons::paint(p, c.adjusted(11, 11, -11, -11), KIcon::Add, Qt::white, 2.4);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        // Holding the add button opens an income bill instead of a spend one.
        m_pressedAdd = partAt(e->position()) == 1;
        // Only a press that starts on the add button starts the hold. Where the press began is
        // remembered, because the release may land in another cell.
        if (m_pressedAdd)
            m_hold.press();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        const int i = partAt(e->position());
        if (m_pressedAdd) {
            m_pressedAdd = false;
            // release() is called first in the condition so that the hold ends even when the
            // finger has left the button. A spend bill opens only if release() returns true and
            // the finger is still on the button; sliding from it onto a tab does not switch the
            // tab.
            if (m_hold.release() && i == 1)
                add(false);
        } else if (i != 1 && m_onTab) {
            m_onTab(i == 0 ? 0 : 2);
        }
    }

private:
    // The inner maximum avoids a division by zero in a very narrow bar. The bound catches the
    // pixels left over by whole-number division: at a width of 320 a cell is 106 wide, so x = 319
    // gives 3 and is brought back to 2.
    int partAt(const QPointF &pos) const { return qBound(0, int(pos.x()) / qMax(1, width() / 3), 2); }
    void add(bool income)
    {
        if (m_onAdd)
            m_onAdd(income);
    }

    int m_current;
    std::function<void(int)> m_onTab;
    std::function<void(bool)> m_onAdd;
    PressHold m_hold;
    bool m_pressedAdd = false;
};

// The month is read when the button is tapped, not when the bar is built, so the calendar opens at
// the month the home shows by then.
QWidget *calendarAction(QWidget *page)
{
    return KLAppBar::buildSimpleBarAction(
        [page] {
            const DateFilter *f = home_page::homeTimeProvider();
            base::gotoPage(page, new CalendarHubPage(int(f->year), int(f->month)));
        },
        KIcon::Calendar, QString(), S::calendar_hub_title());
}

// As with the calendar, the year and month are taken at the tap and handed to the statistics page
// as arguments.
QWidget *statAction(QWidget *page)
{
    return KLAppBar::buildSimpleBarAction(
        [page] {
            const DateFilter *f = home_page::homeTimeProvider();
            base::gotoPage(page, home_hooks::makePage(QStringLiteral("statistics"), S::statistics_title(),
                                                      {{QStringLiteral("year"), int(f->year)},
                                                       {QStringLiteral("month"), int(f->month)}}));
        },
        KIcon::Chart, QString(), S::statistics_title());
}

// Ties the title to the shared month in both directions: a choice made here is copied into
// homeTimeProvider, and a change made anywhere else comes back through its changed signal.
AppBarChoseMonthWidget *monthTitle(QWidget *parent)
{
    const DateFilter *f = home_page::homeTimeProvider();
    auto *w = new AppBarChoseMonthWidget(
        [](const DateFilter &, const DateFilter &n) { home_page::homeTimeProvider()->copy(&n); }, {}, int(f->year),
        int(f->month), std::nullopt, false, true, true, parent);
    // The title widget is the context of the connection, so the connection ends when the bar
    // holding it is rebuilt and w is never used after its deletion.
    QObject::connect(home_page::homeTimeProvider(), &DateFilter::changed, w, [w] {
        const DateFilter *f = home_page::homeTimeProvider();
        w->setMonth(int(f->year), int(f->month));
    });
    return w;
}

// The home's add buttons: the light haptic tick, then the editor for a new bill of the type.
void openNewSpend(QWidget *context, int type = 0)
{
    vibrate::vibrate_click();
    // Only the type is set: 0 for a spend, 1 for the income that the tab bar's hold asks for. No
    // time and no bill to edit are given, so this is a new bill.
    home_hooks::EditorArgs args;
    args.initType = type;
    home_hooks::openBillEditor(context, args);
}
} // namespace

// ---- MainLeftSide ----

MainLeftSide::MainLeftSide(std::function<void(const QString &)> onSwitch, bool drawerForm, QWidget *parent)
    : QWidget(parent)
    , m_onSwitch(std::move(onSwitch))
    , m_drawer(drawerForm)
{
    setObjectName(drawerForm ? QStringLiteral("mainLeftSideDrawer") : QStringLiteral("mainLeftSide"));
    // Painted, not a palette colour: the column lives through theme switches.
    connect(AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area, its viewport and the list host are all kept from filling their background;
    // otherwise they would cover the card colour that paintEvent puts on the column.
    scroll->viewport()->setAutoFillBackground(false);
    m_listHost = new QWidget;
    m_listHost->setAttribute(Qt::WA_TranslucentBackground);
    m_listHost->setAutoFillBackground(false);
    new QVBoxLayout(m_listHost);
    scroll->setWidget(m_listHost);
    m_listHost->setAutoFillBackground(false);
    QPalette vp = scroll->viewport()->palette();
    vp.setColor(QPalette::Base, Qt::transparent);
    vp.setColor(QPalette::Window, Qt::transparent);
    scroll->viewport()->setPalette(vp);
    col->addWidget(scroll);
    // The assets and reimbursement entries depend on these switches, so each change makes the list
    // again.
    connect(home_page::assetSwitchProvider(), &home_page::SwitchHolder::changed, this, &MainLeftSide::rebuild);
    connect(home_page::baoxiaoSwitchProvider(), &home_page::SwitchHolder::changed, this, &MainLeftSide::rebuild);
    page_events::EventMap map;
    // The page beside the column holds the data of the session (or book) it was opened in: after a
    // login or logout, as after a book switch, the column goes back to the bills.
    const page_events::Handler sessionChanged = [this](const QVariant &) {
        // On another page, onTabIndex both moves the highlight and tells the owner. Already on the
        // bills there is nothing to switch, but the header and the entries that need a login must
        // still be made anew.
        if (m_current != QLatin1String("bills"))
            onTabIndex(QStringLiteral("bills"));
        else
            rebuild();
    };
    map << qMakePair(QStringLiteral("account.change"), sessionChanged)
        << qMakePair(QStringLiteral("account.refresh"),
                     page_events::Handler([this](const QVariant &) { rebuild(); }))
        << qMakePair(QStringLiteral("book.switch"),
                     page_events::Handler([this](const QVariant &) { onTabIndex(QStringLiteral("bills")); }))
        << qMakePair(QStringLiteral("home_page_switch"), page_events::Handler([this](const QVariant &arg) {
                         // The event carries a list whose first element is the key of the page to
                         // show; an empty list is ignored.
                         const QVariantList l = arg.toList();
                         if (!l.isEmpty())
                             onTabIndex(l.first().toString());
                     }));
    m_events = std::make_unique<page_events::Registration>(map);
    rebuild();
}

void MainLeftSide::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppTheme::current().cardColor);
}

// Empties the list and fills it again from the session, the switches and the window size. The
// order in which m_keys is filled is the order on screen. It can be called at any time, and must
// be after a change to one of these, since the entries do not follow by themselves.
void MainLeftSide::rebuild()
{
    QLayout *l = m_listHost->layout();
    base::clearLayout(l);
    auto *col = static_cast<QVBoxLayout *>(l);
    col->setContentsMargins(0, 0, 0, 12);
    col->setSpacing(m_drawer ? 0 : 4);
    col->addWidget(new UserHeader(m_drawer, m_listHost));
    const QSizeF ws = Responsive::windowSize(this);
    const bool column = !m_drawer;
    const bool landscape = Responsive::isLandscape(ws);
    const bool logged = home_hooks::isLoggedIn();
    m_keys.clear();
    // The drawer of an upright phone leaves out bills and assets: they are the phone home's own
    // tabs, and its switchPage ignores both keys.
    if (column || landscape) {
        m_keys << QStringLiteral("bills");
        if (home_page::assetSwitchProvider()->value())
            m_keys << QStringLiteral("assets");
    }
    m_keys << QStringLiteral("budgets");
    if (logged && home_page::baoxiaoSwitchProvider()->value())
        m_keys << QStringLiteral("baoxiao");
    // Search gets an entry only in an upright window narrower than 1100 pixels.
    if (ws.width() < 1100 && !landscape)
        m_keys << QStringLiteral("search");
    m_keys << QStringLiteral("cards");
    // Feedback needs both a platform that can show web pages and a logged-in user.
    if (DeviceUtils::supportWebPage() && logged)
        m_keys << QStringLiteral("feedback");
    if (logged)
        m_keys << QStringLiteral("install_repeat");
    m_keys << QStringLiteral("settings");
    for (const QString &k : std::as_const(m_keys)) {
        // The drawer highlights nothing, as its entries open pages on top instead of selecting the
        // one beside it.
        const bool hl = !m_drawer && k == m_current;
        col->addWidget(new NavEntry({k, titleOfKey(k)}, hl, m_drawer, [this, k] { onTabIndex(k); }, m_listHost));
    }
    col->addStretch(1);
}

// Handles taps on entries as well as the page events. The column's own state is brought up to date
// before the owner is told, so the highlight is right by the time the owner changes the page.
void MainLeftSide::onTabIndex(const QString &key)
{
    // Feedback opens as a page on top, so neither the current key nor the highlight changes.
    if (key == QLatin1String("feedback")) {
        base::gotoPage(this, home_hooks::makePage(QStringLiteral("feedback"), S::feedback_title()));
        return;
    }
    // In a wide window the page is already beside the column, so the same key again does nothing.
    // On a phone the entry opened a page that may have been closed since, so it must work again.
    if (key == m_current && !Responsive::isMobile(this))
        return;
    m_current = key;
    rebuild();
    if (m_onSwitch)
        m_onSwitch(key);
}

// ---- HomePageForMobile ----

HomePageForMobile::HomePageForMobile(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homePageForMobile"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_barHost = new QWidget(this);
    new QVBoxLayout(m_barHost);
    m_barHost->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_barHost);
    auto *pagesHost = new QWidget(this);
    // The stack holds the bill list at 0 and the assets page at 1, whereas the tab bar numbers
    // assets 2; setTab translates between them.
    m_pages = new QStackedLayout(pagesHost);
    m_list = new MainBillListForMobile(pagesHost);
    m_pages->addWidget(m_list);
    m_pages->addWidget(home_hooks::makePage(QStringLiteral("assets"), S::asset_title()));
    col->addWidget(pagesHost, 1);
    m_fab = new FabButton(S::add_bill(), this);
    m_fab->setObjectName(QStringLiteral("addBill"));
    m_fab->setAccessibleName(S::a11y_add_bill_btn());
    connect(static_cast<FabButton *>(m_fab), &QAbstractButton::clicked, this, [this] { openNewSpend(this); });
    m_floating = new FloatingButtons(this, FloatingButtons::Anchor::BottomCentre, 24);
    m_floating->setButtons({m_fab});
    m_floating->addList(m_list->listView());
    // Whether the add button shows depends on the list being loaded and filled, so it is decided
    // again each time the data changes.
    connect(m_list, &MainBillListForMobile::dataChanged, this, &HomePageForMobile::placeFloating);
    // The settings page turns the assets on and off while this home stays: the tab bar (or the
    // add button in its place) follows at once.
    connect(home_page::assetSwitchProvider(), &home_page::SwitchHolder::changed, this,
            &HomePageForMobile::followAssetSwitch);
    // This needs the list, the add button and the floating layer made above, because it ends in
    // placeFloating.
    followAssetSwitch();
    buildBar();
}

// Brings the tab bar in line with the switch. It can be repeated without harm: the bar is made
// only when absent and removed only when present.
void HomePageForMobile::followAssetSwitch()
{
    const bool assets = home_page::assetSwitchProvider()->value();
    if (assets && !m_tabBar) {
        m_tabBar = new HomePageTabBar(
            m_tab, [this](int i) { setTab(i); }, [this](bool income) { openNewSpend(this, income ? 1 : 0); },
            this);
        static_cast<QVBoxLayout *>(layout())->addWidget(m_tabBar);
        m_tabBar->show();
    } else if (!assets && m_tabBar) {
        // The bar is hidden at once because its deletion waits for the event loop. Clearing the
        // pointer is what lets placeFloating bring the add button back.
        m_tabBar->hide();
        m_tabBar->deleteLater();
        m_tabBar = nullptr;
        // Without the tab bar the assets tab cannot be left: back to the bills.
        if (m_tab == 2) {
            m_tab = 0;
            m_pages->setCurrentIndex(0);
            buildBar();
        }
    }
    // Comes last, since the add button's visibility is read from m_tabBar.
    placeFloating();
}

namespace {
// A free coroutine, not a capturing lambda: the bar (and its button) may be rebuilt while the
// refresh runs, and the arguments live in the coroutine's own frame.
QCoro::Task<> refreshPhoneHome(std::shared_ptr<QPointer<KLRefreshButton>> button, QPointer<MainBillListForMobile> list,
                               QPointer<AssetListPage> assets)
{
    // The button is looked up before and again after the wait: it is a guarded pointer that turns
    // null if the bar was rebuilt meanwhile, and a new button was never started.
    if (*button)
        (*button)->startRefresh();
    // The accounts come first when given; without them the month's bills are refreshed, and if
    // both are gone nothing is.
    if (assets) {
        co_await assets->refreshByUser();
    } else if (list) {
        auto presenter = list->presenter();
        // The month is read when the refresh starts, so it is the one shown at the tap and not the
        // one from when the bar was built.
        const DateFilter *f = home_page::homeTimeProvider();
        co_await presenter->startRefresh(int(f->year), int(f->month), true, false);
    }
    if (*button)
        (*button)->stopRefresh();
}

// The app-bar refresh of the list homes, where lists are not pulled: it refreshes what the page
// shows, the month's bills or (assets given) the accounts.
KLRefreshButton *listRefreshButton(QPointer<MainBillListForMobile> list, QPointer<AssetListPage> assets, QWidget *parent)
{
    // The tap handler has to be passed to the button's constructor, before the button exists. Both
    // therefore share this holder, which is filled in right after the construction.
    auto button = std::make_shared<QPointer<KLRefreshButton>>();
    auto *refresh = new KLRefreshButton(
        KLRefreshButton::Style::AppBar,
        [button, list, assets] { async::startDetached(refreshPhoneHome(button, list, assets), "home list refresh"); },
        parent);
    refresh->setObjectName(QStringLiteral("homeRefresh"));
    *button = refresh;
    return refresh;
}
} // namespace

// Makes the whole bar again for the current tab, because title, refresh target and actions all
// differ between bills and assets. Whoever changes m_tab must call this afterwards.
void HomePageForMobile::buildBar()
{
    QLayout *l = m_barHost->layout();
    base::clearLayout(l);
    KLAppBar::Options bar;
    bar.centerTitle = true;
    bar.withDivider = true;
    bar.implyLeading = false;
    KLAppBar::BarAction drawerAction;
    drawerAction.iconAsset = QStringLiteral("assets/icons/ic_appbar_drawer.png");
    drawerAction.tooltips = QStringLiteral("打开导航菜单");
    auto *drawerBtn = KLAppBar::buildSimpleBarAction([this] { openDrawer(); }, drawerAction);
    drawerBtn->setObjectName(QStringLiteral("drawerButton"));
    bar.leading = drawerBtn;
    if (m_tab == 2)
        bar.title = S::asset_title();
    else
        bar.titleWidget = monthTitle(this);
    bar.onTap = [this] { m_list->scrollToTop(); };
    // The assets page comes from a replaceable factory, so it may be of another type. The cast
    // then gives null and the refresh falls back to the bill list.
    if (!DeviceUtils::isRefreshIndicatorEnabled())
        bar.actions << listRefreshButton(m_list,
                                         m_tab == 2 ? qobject_cast<AssetListPage *>(m_pages->widget(1)) : nullptr, this);
    if (m_tab == 0) {
        bar.actions << calendarAction(this) << statAction(this);
    } else {
        // The switch for hidden accounts is offered to logged-in users only; adding an account is
        // open to everybody.
        if (home_hooks::isLoggedIn())
            bar.actions << AssetListPage::buildHiddenAssetsAction(this);
        bar.actions << KLAppBar::buildSimpleBarAction(
            [this] { AssetHelper::addAsset(this); },
            KIcon::Add, QString(), S::asset_add());
    }
    l->addWidget(new KLAppBar(bar, m_barHost));
}

void HomePageForMobile::setTab(int index)
{
    if (index == m_tab) {
        m_list->scrollToTop();
        return;
    }
    m_tab = index;
    // Tab 2 is page 1 of the stack, since the add button in the middle has no page.
    m_pages->setCurrentIndex(index == 2 ? 1 : 0);
    if (m_tabBar)
        static_cast<HomePageTabBar *>(m_tabBar)->setCurrent(index);
    // Must follow the change of m_tab, from which the bar takes its title and actions.
    buildBar();
}

// Asks whether the button was hidden on purpose. Unlike isVisible, this also gives the right
// answer while the page itself is not on screen yet.
bool HomePageForMobile::hasFab() const { return m_fab && !m_fab->isHidden(); }

// The floating add button stands in for the tab bar and shows only without it. Runs after a
// resize, a data change and a switch of the assets.
void HomePageForMobile::placeFloating()
{
    bool show = !m_tabBar;
    // For a user who is not logged in, the button stays away until the list is loaded and has
    // bills.
    if (show && !home_hooks::isLoggedIn() && (!m_list->isLoaded() || m_list->isEmpty()))
        show = false;
    m_fab->setVisible(show);
    m_floating->place();
    // The drawer is in no layout, so it is resized here by hand, and raised again to stay above
    // the floating button.
    if (m_drawer) {
        m_drawer->setGeometry(rect());
        m_drawer->raise();
    }
}

void HomePageForMobile::resizeEvent(QResizeEvent *) { placeFloating(); }

// The drawer is made at the first opening and kept. Its size is set at each opening, as the page
// may have a different size by then.
void HomePageForMobile::openDrawer()
{
    if (!m_drawer)
        m_drawer = new Drawer([this](const QString &k) { switchPage(k); }, this);
    m_drawer->setGeometry(rect());
    m_drawer->show();
    m_drawer->raise();
}

void HomePageForMobile::closeDrawer()
{
    if (m_drawer)
        m_drawer->hide();
}

bool HomePageForMobile::isDrawerOpen() const { return m_drawer && m_drawer->isVisible(); }

// Opens the page of a drawer entry on top of the home. Bills and assets are left out because they
// are tabs of this page and not pages to push.
void HomePageForMobile::switchPage(const QString &key)
{
    if (key == QLatin1String("bills") || key == QLatin1String("assets"))
        return;
    QVariantMap args;
    // The budgets open at the month the home is showing, which need not be the current one.
    if (key == QLatin1String("budgets")) {
        const DateFilter *f = home_page::homeTimeProvider();
        args.insert(QStringLiteral("year"), int(f->year));
        args.insert(QStringLiteral("month"), int(f->month));
    }
    base::gotoPage(this, home_hooks::makePage(key, titleOfKey(key), args));
}

// ---- HomePageForTablet ----

HomePageForTablet::HomePageForTablet(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homePageForTablet"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_list = new MainBillListForMobile(this);
    KLAppBar::Options bar;
    bar.centerTitle = true;
    bar.implyLeading = false;
    bar.titleWidget = monthTitle(this);
    if (!DeviceUtils::isRefreshIndicatorEnabled())
        bar.actions << listRefreshButton(m_list, nullptr, this);
    bar.actions << calendarAction(this) << statAction(this);
    bar.onTap = [this] { m_list->scrollToTop(); };
    col->addWidget(new KLAppBar(bar, this));
    col->addWidget(m_list, 1);
    m_fab = new FabButton(S::add_bill(), this);
    m_fab->setObjectName(QStringLiteral("addBill"));
    connect(static_cast<FabButton *>(m_fab), &QAbstractButton::clicked, this, [this] { openNewSpend(this); });
    m_floating = new FloatingButtons(this, FloatingButtons::Anchor::BottomCentre, 24);
    m_floating->setButtons({m_fab});
    m_floating->addList(m_list->listView());
    connect(m_list, &MainBillListForMobile::dataChanged, this, &HomePageForTablet::placeFloating);
    placeFloating();
}

void HomePageForTablet::placeFloating()
{
    // Shown to a logged-in user at once, to others only when the loaded list has bills.
    m_fab->setVisible(home_hooks::isLoggedIn() || (m_list->isLoaded() && !m_list->isEmpty()));
    m_floating->place();
}

// ---- HomePage ----

HomePage::HomePage(QWidget *parent)
    : BasePage(parent)
{
    setObjectName(QStringLiteral("homePage"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // Must exist before the first rebuild, as the token view reads its failed flag to choose its
    // form.
    m_refresher = std::make_shared<LoginTokenRefresher>(this);
    // A logout ends the token view as soon as the user is cleared (the logout finishes later).
    page_events::EventMap tokenMap;
    // The rebuild is forced only when the token view is up. In other layouts a login change
    // rebuilds the page only if it leads to another layout.
    tokenMap << qMakePair(QStringLiteral("account.change"), page_events::Handler([this](const QVariant &) {
                              rebuild(m_layout == Layout::TokenRefresh);
                          }));
    m_tokenEvents = std::make_unique<page_events::Registration>(tokenMap);
    // The page is built before an attempt is started, so whatever the attempt reports finds
    // content it can replace.
    rebuild(true);
    if (home_hooks::tokenMissing())
        home_hooks::startTokenRefresh(m_refresher);
}

HomePage::~HomePage()
{
    // An attempt still running outlives the page; it must not call back into it.
    if (m_refresher)
        m_refresher->detachView();
}

// Forced when the token view is shown now or is about to be; otherwise the ordinary check for a
// changed layout is enough.
void HomePage::onRefreshFinished()
{
    // The token view's own form (waiting or failed) changes without a change of layout.
    rebuild(m_layout == Layout::TokenRefresh || chooseLayout() == Layout::TokenRefresh);
}

void HomePage::retryTokenRefresh()
{
    home_hooks::startTokenRefresh(m_refresher);
    // Comes after the start so that the view is drawn from the state in which the new attempt has
    // left the refresher.
    rebuild(true);
}

void HomePage::logoutFromTokenView()
{
    AccountManager::instance().onLogout();
    // The layout is chosen anew: the token view goes away once tokenMissing no longer holds.
    rebuild(true);
}


// Builds one of two forms from the refresher's failed flag: a spinner while waiting, or a message
// with the retry and logout buttons. The view does not follow the flag later; a forced rebuild is
// needed to go from one form to the other.
QWidget *HomePage::buildTokenView(QWidget *parent)
{
    auto *panel = new CardBox(parent);
    panel->setObjectName(QStringLiteral("tokenRefreshView"));
    auto *outer = new QHBoxLayout(panel);
    outer->setContentsMargins(24, 24, 24, 24);
    auto *column = new QWidget(panel);
    column->setMaximumWidth(420);
    auto *cl = new QVBoxLayout(column);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    cl->addStretch(1);
    if (!m_refresher->failed) {
        auto *spinner = new ActivityIndicator(28, column);
        spinner->setObjectName(QStringLiteral("tokenRefreshSpinner"));
        cl->addWidget(spinner, 0, Qt::AlignHCenter);
        cl->addSpacing(16);
        auto *text = new StyledLabel(S::refresh_token_ing(), roles::hint, column);
        text->setAlignment(Qt::AlignCenter);
        cl->addWidget(text);
    } else {
        auto *picture = new QLabel(column);
        picture->setObjectName(QStringLiteral("tokenErrorPicture"));
        picture->setPixmap(kit_icons::picture(QStringLiteral("assets/guide/error.svg"), QSize(120, 120),
                                              devicePixelRatioF()));
        cl->addWidget(picture, 0, Qt::AlignHCenter);
        cl->addSpacing(16);
        auto *text = new StyledLabel(S::refresh_token_failed(), roles::hint, column);
        text->setObjectName(QStringLiteral("tokenRefreshFailedText"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        cl->addWidget(text);
        cl->addSpacing(24);
        auto *retry = new KitButton(S::refresh_token_retry(), KitButton::Kind::Filled, column);
        retry->setObjectName(QStringLiteral("tokenRetryButton"));
        retry->setMinHeight(44);
        retry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(retry, &KitButton::activated, this, [this] { retryTokenRefresh(); });
        cl->addWidget(retry);
        cl->addSpacing(12);
        auto *logout = new KitButton(S::refresh_token_logout(), KitButton::Kind::Filled, column);
        logout->setObjectName(QStringLiteral("tokenLogoutButton"));
        // The logout is filled with the theme's error colour to set it apart from the retry above
        // it.
        logout->setFill(AppTheme::current().error);
        logout->setMinHeight(44);
        logout->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(logout, &KitButton::activated, this, [this] { logoutFromTokenView(); });
        cl->addWidget(logout);
    }
    cl->addStretch(1);
    // The stretches 1, 4 and 1 give the column about two thirds of the width, centred, until its
    // maximum of 420 stops it and the sides take the rest.
    outer->addStretch(1);
    outer->addWidget(column, 4);
    outer->addStretch(1);
    return panel;
}

// The missing token is tested first and overrides every window size. Of the rest, desktop is
// tested before tablet, and only what is neither is split into an upright and a landscape phone.
HomePage::Layout HomePage::chooseLayout() const
{
    if (home_hooks::tokenMissing())
        return Layout::TokenRefresh;
    QSizeF s = Responsive::windowSize(this);
    // When the window reports no width, the page's own size stands in for it.
    if (s.width() <= 0)
        s = size();
    if (Responsive::isDesktop(s))
        return Layout::Desktop;
    if (Responsive::isTablet(s))
        return Layout::Tablet;
    return Responsive::isLandscape(s) ? Layout::PhoneLandscape : Layout::Phone;
}

// Decides which bill page stands beside the navigation. The 1 in the sum is the gap that the
// tablet layout leaves between the column and the page.
bool HomePage::wantsDesktopBills() const
{
    const QSizeF s = Responsive::windowSize(this);
    // A landscape tablet window shows the desktop bills only where their two columns have the
    // room they need beside the navigation column; a narrower one shows the month list.
    return Responsive::isDesktop(s)
        || (Responsive::isTablet(s) && Responsive::isLandscape(s)
            && s.width() - kNavWidth - 1 >= HomePageForPC::kLeastWidth);
}

// Returns the page for the current key without a parent; rebuild takes it over. For the bills it
// also notes which kind was built, and rebuild compares against that note on the next resize.
QWidget *HomePage::buildRightPage()
{
    if (m_pageKey == QLatin1String("bills")) {
        m_rightIsDesktop = wantsDesktopBills();
        if (m_rightIsDesktop)
            return new HomePageForPC;
        return new HomePageForTablet;
    }
    QVariantMap args;
    // Here the budgets open at today's month, not at the one the bill list was showing.
    if (m_pageKey == QLatin1String("budgets")) {
        const QDate today = QDate::currentDate();
        args.insert(QStringLiteral("year"), today.year());
        args.insert(QStringLiteral("month"), today.month());
    }
    return home_hooks::makePage(m_pageKey, titleOfKey(m_pageKey), args);
}

// The one place where the content is replaced. Without force it returns early unless the layout or
// the kind of bill page has changed, so calling it at each resize is cheap and keeps the pages'
// state. With force the content is always made anew.
void HomePage::rebuild(bool force)
{
    const Layout layout = chooseLayout();
    // A tablet window can grow or shrink past the width the desktop bills need while its layout
    // stays Tablet, so this is checked apart from the layout. It does not matter on the phone or
    // in the token view, which have no page beside a column.
    const bool billsKindChanged = m_pageKey == QLatin1String("bills") && layout != Layout::Phone
        && layout != Layout::TokenRefresh && wantsDesktopBills() != m_rightIsDesktop;
    if (!force && layout == m_layout && m_built && !billsKindChanged)
        return;
    m_built = true;
    ++m_rebuilds;
    m_layout = layout;
    // The navigation column keeps its state between the wide layouts.
    QPointer<MainLeftSide> keepNav = m_nav;
    // Taken out of the old content first; as its child, the column would be deleted along with it.
    if (keepNav)
        keepNav->setParent(nullptr);
    if (m_content) {
        // Sheets and dialogs of the pages going away go with them.
        if (HomeWindow *w = HomeWindow::of(this))
            w->dismissOverlaysOf(m_content);
        m_content->hide();
        // Deleted later and not at once, because the rebuild may have been set off by a button
        // inside this very content, whose handler is still running.
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_right = nullptr;
    m_phone = nullptr;
    if (layout == Layout::TokenRefresh) {
        row->addWidget(buildTokenView(m_content));
        // Also needed when no wide layout follows: by now the kept column has no parent, and this
        // gives it one again.
        parkNav(keepNav);
    } else if (layout == Layout::Phone) {
        m_phone = new HomePageForMobile(m_content);
        row->addWidget(m_phone);
        parkNav(keepNav);
    } else {
        // The tap handler is set only when the column is first made. It points to this page and
        // not to the content, so it stays valid when the column moves to new content.
        MainLeftSide *nav = keepNav ? keepNav.data() : new MainLeftSide([this](const QString &k) { switchPage(k); }, false);
        nav->setParent(m_content);
        nav->show();
        // A kept column may have been hidden while the window or the session changed, so its
        // entries are worked out again for the present state.
        nav->rebuild();
        m_nav = nav;
        m_right = buildRightPage();
        m_right->setParent(m_content);
        // A page shown beside the navigation starts as a pushed page does: its events and first load.
        if (auto *page = qobject_cast<BasePage *>(m_right.data()))
            page->start();
        if (layout == Layout::PhoneLandscape) {
            row->addWidget(nav, 3);
            row->addSpacing(1);
            row->addWidget(m_right, 8);
        } else {
            // The column keeps a fixed width here and the page takes all that is left; only the
            // tablet layout adds the gap of 1.
            nav->setFixedWidth(kNavWidth);
            row->addWidget(nav);
            if (layout == Layout::Tablet)
                row->addSpacing(1);
            row->addWidget(m_right, 1);
        }
    }
    static_cast<QVBoxLayout *>(this->layout())->addWidget(m_content);
    m_content->show();
}

void HomePage::parkNav(MainLeftSide *nav)
{
    // The column waits hidden while the phone home is shown, so its highlighted entry is the
    // page key's again when the window widens.
    if (nav) {
        // As a child of the page itself, the column survives the next change of content and is
        // still deleted with the page.
        nav->setParent(this);
        nav->hide();
    }
    m_nav = nav;
}

// Called by the navigation column, which has already moved its highlight. The rebuild has to be
// forced, since a new key alone changes neither the layout nor the kind of bill page.
void HomePage::switchPage(const QString &key)
{
    if (key == m_pageKey)
        return;
    m_pageKey = key;
    rebuild(true);
}

void HomePage::resizeEvent(QResizeEvent *e)
{
    BasePage::resizeEvent(e);
    // Not forced: most resizes stay within the same layout and must leave the page as it is.
    rebuild(false);
}
