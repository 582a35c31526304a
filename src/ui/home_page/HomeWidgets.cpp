/*
 * Paints the month header card, the login tips as a one-line card and as a full panel, and the app
 * bar's month title. The card and panel drawing sits in functions that take a painter and a
 * rectangle, and the widgets mostly hand them their own area. Tap areas are computed from the same
 * rectangle as the drawing, so a caller has to pass the same one for both. Colours are read from
 * the current theme at each paint, and book, login and editor access goes through home_hooks. The
 * month title only reports a choice through its callback; its own text changes when setMonth is
 * called.
 */
#include "ui/home_page/HomeWidgets.h"

#include "bean/filter/DateFilter.h"
#include "currency/CurrencyHelper.h"
#include "texts/S.h"
#include "ui/common/Decorations.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/icons/KitIcons.h"
#include "ui/widget/picker/ChooseMonthWidget.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/date_utils.h"
#include "utils/money/CommonMoney.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QtMath>

namespace {
using common_money::money;
} // namespace

namespace main_header {

namespace {
// The soft accent gradient with two light circles that stands in for a cover, under the dimming
// layer. It is the same for every paint of a size and theme, so it is drawn once.
QPixmap standInCover(const QSize &size, bool dark, qreal dpr)
{
    // One entry is kept, keyed by size, theme and pixel ratio. Two headers of different sizes
    // painted in turn replace each other's picture and redraw it each time.
    static QPixmap cached;
    static QSize cachedSize;
    static bool cachedDark = false;
    if (!cached.isNull() && cachedSize == size && cachedDark == dark && cached.devicePixelRatio() == dpr)
        return cached;
    // Rounded up to whole device pixels: 347x140 at a ratio of 1.25 gives 434x175. The ratio is
    // set before the painter opens, so everything below is drawn in logical units.
    QPixmap pm(QSize(qCeil(size.width() * dpr), qCeil(size.height() * dpr)));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r(QPoint(0, 0), size);
    const QPainterPath card = base::roundedPath(QRectF(r), base::buildRoundCorner(false, false, false, false, 12));
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, dark ? QColor(0x1F, 0x4E, 0x8C) : QColor(0x4A, 0x9D, 0xFF));
    g.setColorAt(1, dark ? QColor(0x2B, 0x2F, 0x6E) : QColor(0x6C, 0x63, 0xF0));
    p.fillPath(card, g);
    // The circles reach past the card and need the clip. At 347x140 the first is centred near
    // (304, 14) with a radius of 98, so it crosses both the top and the right edge.
    p.setClipPath(card);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 26));
    p.drawEllipse(QPointF(r.right() - r.width() * 0.12, r.top() + r.height() * 0.1), r.height() * 0.7, r.height() * 0.7);
    p.setBrush(QColor(255, 255, 255, 18));
    p.drawEllipse(QPointF(r.left() + r.width() * 0.3, r.bottom() + r.height() * 0.2), r.height() * 0.6, r.height() * 0.6);
    p.fillPath(card, QColor(0, 0, 0, dark ? 50 : 20));
    // Painting ends before the pixmap is copied, so the cache takes a finished picture that no
    // painter still holds.
    p.end();
    cached = pm;
    cachedSize = size;
    cachedDark = dark;
    return cached;
}
} // namespace

// The height follows from kRatio: 347 gives 140, and 400 gives 161 after rounding.
int heightFor(int width) { return qRound(width / kRatio); }

QString bookName()
{
    // A missing book, a missing name and an empty name all end at the default name.
    const auto b = home_hooks::currentBook();
    if (b && b->name && !b->name->isEmpty())
        return *b->name;
    return S::book_default_name();
}

QRect bookChipRect(const QRect &r)
{
    if (!home_hooks::isLoggedIn())
        return {};
    // Measured in the font that paint draws the name with; the two must change together. The 24
    // pixels are 12 of padding on each side, and the chip grows leftwards from the right edge as
    // the name gets longer.
    QFontMetrics fm(pixelFont(12));
    const int w = fm.horizontalAdvance(bookName()) + 24;
    return QRect(r.right() - 16 - w, r.top() + 18, w, 24);
}

// Works from back to front: first the background, then, unless this is a preview, the balance, the
// book chip and the strip with income and spend. A preview never reads the list.
void paint(QPainter &p, const QRect &r, const MonthBillList &list, bool preview, const std::optional<QString> &cover,
           QWidget *repaintTarget)
{
    const Theme &t = AppTheme::current();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = base::roundedPath(QRectF(r), base::buildRoundCorner(false, false, false, false, 12));
    // The book's cover picture, loaded through the network picture cache; while it loads (or when
    // there is none) a soft gradient of the accent stands in. A plain cover ("-" or "--") shows
    // the plain card.
    std::optional<QString> shown = cover;
    if (!shown) {
        const auto book = home_hooks::currentBook();
        if (home_hooks::isLoggedIn() && book)
            shown = book->getCover();
    }
    // An unset cover is not plain, so a logged-out user gets the gradient and not the bare card.
    const bool plain = shown && (*shown == QLatin1String("-") || *shown == QLatin1String("--"));
    const bool picture = !plain;
    if (picture) {
        QPixmap pm;
        if (shown && !shown->isEmpty()) {
            const QUrl url(*shown);
            // A refused address leaves the pixmap null, which ends at the same gradient as a
            // picture still loading.
            if (NetImageLoader::isAllowedUrl(url)) {
                const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
                // Asked for in device pixels, so 347x140 at a ratio of 2 requests 694x280; it is
                // then drawn into the logical rectangle and stays sharp.
                pm = NetImageLoader::instance()->pixmap(url, QSize(int(r.width() * dpr), int(r.height() * dpr)),
                                                        NetImageLoader::Fit::Cover);
                if (pm.isNull() && repaintTarget)
                    NetImageLoader::instance()->repaintWhenReady(url, repaintTarget);
            }
        }
        if (!pm.isNull()) {
            // The clip is undone right after the picture, so it does not affect the text and chip
            // drawn later.
            p.save();
            p.setClipPath(card);
            p.drawPixmap(QRectF(r), pm, QRectF(pm.rect()));
            p.restore();
            // Dimmed enough for the white figures to read on a bright picture.
            p.fillPath(card, FontConfigs::getImageOverlay(t));
        } else {
            // Already rounded: drawn without a clip path, a plain blend instead of a masked fill.
            const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
            p.drawPixmap(r.topLeft(), standInCover(r.size(), t.dark, dpr));
        }
    } else {
        p.fillPath(card, t.cardColor);
    }
    if (preview) {
        // The early way out has to balance the save at the top, or the caller's painter would keep
        // this state.
        p.restore();
        return;
    }
    // The gradient counts as a picture too, so the text is white from the first paint and does not
    // change colour when the cover arrives.
    const QColor main = picture ? Qt::white : t.textMain;
    const QColor hint = picture ? QColor(255, 255, 255, 210) : t.hintColor;
    // Balance.
    p.setFont(pixelFont(12));
    p.setPen(hint);
    // The y values here and for the amount are text baselines, not top edges.
    p.drawText(r.left() + 16, r.top() + 32, S::month_balance());
    p.setFont(pixelFont(22, 700));
    p.setPen(main);
    p.drawText(r.left() + 16, r.top() + 62, money(list.getYuE()));
    // Book chip.
    const QRect chip = bookChipRect(r);
    if (!chip.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(picture ? QColor(255, 255, 255, 56) : t.canvasColor);
        p.drawRoundedRect(chip, 12, 12);
        p.setFont(pixelFont(12));
        p.setPen(main);
        p.drawText(chip, Qt::AlignCenter, bookName());
    }
    // Income and spend strip.
    const int stripH = 36;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. For a card of rows 0 to
    // 139 the strip covers 104 to 139.
    const QRect strip(r.left(), r.bottom() - stripH + 1, r.width(), stripH);
    if (picture)
        p.fillPath(base::roundedPath(QRectF(strip), base::buildRoundCorner(false, true, false, false, 12)), QColor(0, 0, 0, 51));
    const QString line = S::month_income() + QStringLiteral(": ") + money(list.totalIncome()) + QStringLiteral("  ")
        + S::month_spend() + QStringLiteral(": ") + money(list.totalSpend());
    QFont f = pixelFont(13);
    p.setFont(f);
    p.setPen(picture ? Qt::white : t.textSubtitle);
    // The inset of 16 on each side and the 32 taken from the elided width belong together.
    p.drawText(strip.adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(line, Qt::ElideRight, strip.width() - 32));
    p.restore();
}
} // namespace main_header

// The list is held by plain pointer, neither copied nor deleted here. It has to outlive the widget
// or be replaced through setList; null is painted as an empty month.
MainHeaderWidget::MainHeaderWidget(const MonthBillList *list, const std::optional<QString> &cover, bool preview,
                                   QWidget *parent)
    : QWidget(parent)
    , m_list(list)
    , m_cover(cover)
    , m_preview(preview)
{
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setAccessibleName(S::a11y_home_header_image());
}

void MainHeaderWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    static const MonthBillList empty;
    // A preview without a cover shows the default one, so paint does not look up the current book
    // for it. Outside a preview an absent cover is passed on as absent, and paint looks the book
    // up each time.
    main_header::paint(p, rect(), m_list ? *m_list : empty, m_preview, m_preview ? std::optional<QString>(m_cover.value_or(Book::defaultCoverUrl())) : m_cover, this);
}

namespace login_pop {
// A gap of 12 above a card of 48. paintLoginTips takes the same 12 off the top, so the two must
// agree.
int tipsHeight() { return 12 + 48; }

void paintLoginTips(QPainter &p, const QRect &r)
{
    const Theme &t = AppTheme::current();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect card = r.adjusted(0, 12, 0, 0);
    p.fillPath(base::roundedPath(QRectF(card), base::buildRoundCorner()), t.cardColor);
    const QFont f = pixelFont(12);
    p.setFont(f);
    p.setPen(t.hintColor);
    // The 40 on the right keeps the text clear of the arrow: 16 of margin, 18 of icon and 6
    // between. With the 16 on the left that makes the 56 taken from the elided width.
    p.drawText(card.adjusted(16, 0, -40, 0), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(S::login_tip_without_login_hint(), Qt::ElideRight, card.width() - 56));
    icons::paint(p, QRectF(card.right() - 16 - 18, card.center().y() - 9, 18, 18), KIcon::ChevronRight, t.hintColor);
    p.restore();
}

namespace {
class LoginTipsCard : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {320, tipsHeight()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintLoginTips(p, rect());
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            home_hooks::openLoginPage(this);
    }
};
} // namespace

// The card belongs to context through Qt's parent ownership; with a null context the caller has to
// delete it.
QWidget *buildLoginTips(QWidget *context)
{
    auto *w = new LoginTipsCard(context);
    w->setCursor(Qt::PointingHandCursor);
    w->setObjectName(QStringLiteral("loginTips"));
    return w;
}
} // namespace login_pop

namespace {
struct Tip {
    QString icon, title, hint;
};
// Built anew on each call, so the texts are the ones S returns at that moment. The layout
// constants below reserve room for exactly four rows.
QList<Tip> tips()
{
    return {{QStringLiteral("assets/icons/ic_tip_import.png"), S::login_tip_cloud(), S::login_tip_cloud_hint()},
            {QStringLiteral("assets/icons/ic_tip_cloud.png"), S::login_tip_offline(), S::login_tip_offline_hint()},
            {QStringLiteral("assets/icons/ic_tip_asset.png"), S::asset_title(), S::login_tip_asset_hint()},
            {QStringLiteral("assets/icons/ic_tip_statistics.png"), S::statistics_title(), S::login_tip_stat_hint()}};
}
// Vertical layout of the card, from its top edge.
constexpr int kPadTop = 12 + 24;
constexpr int kHeading = 32;
// Each offset builds on the one before: the rows start at 36 + 64 + 20 = 120, the login button at
// 364, the try button at 420 and the note at 476, for a total height of 528.
constexpr int kRowsTop = kPadTop + 2 * kHeading + 20;
constexpr int kRow = 56;
constexpr int kButton = 44;
// The 4 is the number of entries in tips(); another entry there without a change here would run
// into the login button.
constexpr int kLoginTop = kRowsTop + 4 * kRow + 20;
constexpr int kTryTop = kLoginTop + kButton + 12;
constexpr int kNoteTop = kTryTop + kButton + 12;
constexpr int kNote = 36;
constexpr int kHeight = kNoteTop + kNote + 16;

// The centred column shared by texts and buttons: 24 free on each side and at most 360 wide. A
// panel of 375 gives 327, one of 800 gives 360.
QRect contentRect(const QRect &r)
{
    const int w = qMin(r.width() - 48, 360);
    return QRect(r.center().x() - w / 2, r.top(), w, r.height());
}
} // namespace

LoginTipsWidget::LoginTipsWidget(int from, QWidget *parent)
    : QWidget(parent)
{
    Q_UNUSED(from)
    setObjectName(QStringLiteral("loginTipsWidget"));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setAccessibleName(S::common_hi() + QLatin1Char(' ') + S::common_welcome());
}

// The height is the same for every width, because rows, buttons and note have fixed heights and
// long hints are elided.
int LoginTipsWidget::panelHeight(int width)
{
    Q_UNUSED(width)
    return kHeight;
}

// Used by both paintPanel and handleTap, so the drawn button and its tap area cannot drift apart.
// The rectangle is the whole panel, including the gap of 12 above the card.
QRect LoginTipsWidget::buttonRect(const QRect &r)
{
    const QRect c = contentRect(r);
    return QRect(c.left(), r.top() + kLoginTop, c.width(), kButton);
}

QRect LoginTipsWidget::tryButtonRect(const QRect &r)
{
    const QRect c = contentRect(r);
    return QRect(c.left(), r.top() + kTryTop, c.width(), kButton);
}

// The position must be in the same coordinates as the panel rectangle. Whole button rectangles
// count, including the corners that the rounding cuts off.
bool LoginTipsWidget::handleTap(QWidget *context, const QRect &panel, const QPoint &pos)
{
    if (buttonRect(panel).contains(pos)) {
        home_hooks::openLoginPage(context);
        return true;
    }
    if (tryButtonRect(panel).contains(pos)) {
        // Recording works without an account: a new spending bill.
        home_hooks::EditorArgs args;
        args.initType = 0;
        home_hooks::openBillEditor(context, args);
        return true;
    }
    // The feature rows open nothing.
    return false;
}

// Takes only the position and width from the rectangle; the height drawn is panelHeight, whatever
// height is passed in.
void LoginTipsWidget::paintPanel(QPainter &p, const QRect &r0)
{
    const Theme &t = AppTheme::current();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r(r0.left(), r0.top() + 12, r0.width(), panelHeight(r0.width()) - 12);
    p.fillPath(base::roundedPath(QRectF(r), base::buildRoundCorner(false, false, false, false, 12)), t.cardColor);
    const QRect c = contentRect(r0);
    int y = r0.top() + kPadTop;
    p.setFont(pixelFont(24, 700));
    p.setPen(t.textMain);
    p.drawText(QRect(c.left(), y, c.width(), kHeading), Qt::AlignLeft | Qt::AlignVCenter, S::common_hi());
    y += kHeading;
    p.drawText(QRect(c.left(), y, c.width(), kHeading), Qt::AlignLeft | Qt::AlignVCenter, S::common_welcome());
    // Set from the constant and not counted on from the headings, so the rows stay in line with
    // the buttons, which are placed from the same constants.
    y = r0.top() + kRowsTop;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    for (const Tip &tip : tips()) {
        const QPixmap icon = kit_icons::picture(tip.icon, QSize(32, 32), dpr);
        // Without its icon a row still keeps the text indent, so the titles stay aligned.
        if (!icon.isNull())
            p.drawPixmap(QRect(c.left(), y + (kRow - 32) / 2, 32, 32), icon);
        const int tx = c.left() + 32 + 16;
        p.setFont(pixelFont(15, 600));
        p.setPen(t.textMain);
        p.drawText(QRect(tx, y + 8, c.right() - tx, 20), Qt::AlignLeft | Qt::AlignVCenter, tip.title);
        const QFont hf = pixelFont(12);
        p.setFont(hf);
        p.setPen(t.hintColor);
        p.drawText(QRect(tx, y + 30, c.right() - tx, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(hf).elidedText(tip.hint, Qt::ElideRight, c.right() - tx));
        y += kRow;
    }
    const QRect login = buttonRect(r0);
    p.setPen(Qt::NoPen);
    p.setBrush(t.secondary);
    p.drawRoundedRect(login, kButton / 2, kButton / 2);
    p.setFont(pixelFont(15, 600));
    p.setPen(Qt::white);
    p.drawText(login, Qt::AlignCenter, S::login_tip_now());
    // Moved in by half a pixel so that the one-pixel outline falls on whole pixels and is not
    // blurred across two.
    const QRectF tryRect = QRectF(tryButtonRect(r0)).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(t.secondary, 1));
    p.drawRoundedRect(tryRect, kButton / 2, kButton / 2);
    p.setPen(t.secondary);
    p.drawText(tryRect, Qt::AlignCenter, S::login_tip_try());
    p.setFont(pixelFont(12));
    p.setPen(t.hintColor);
    p.drawText(QRect(c.left(), r0.top() + kNoteTop, c.width(), kNote), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
               S::login_tip_without_login_hint());
    p.restore();
}

void LoginTipsWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintPanel(p, QRect(0, 0, width(), panelHeight(width())));
}

void LoginTipsWidget::mouseReleaseEvent(QMouseEvent *e)
{
    // The widget may be taller than the panel it paints. Only the origin and width matter for the
    // buttons, and those are the same in both calls.
    if (e->button() == Qt::LeftButton)
        handleTap(this, rect(), e->position().toPoint());
}

AppBarChoseMonthWidget::AppBarChoseMonthWidget(ChangeCallback onChange, std::function<QString(int, int)> titleBuilder,
                                               int year, int month, std::optional<int> latestYear, bool wholeYear,
                                               bool disableLatterMonth, bool showRangeConfig, QWidget *parent)
    : QWidget(parent)
    , m_onChange(std::move(onChange))
    , m_titleBuilder(std::move(titleBuilder))
    , m_year(year)
    , m_month(month)
    , m_latestYear(latestYear)
    , m_wholeYear(wholeYear)
    , m_disableLatter(disableLatterMonth)
    , m_showRange(showRangeConfig)
{
    setObjectName(QStringLiteral("monthTitle"));
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab; a click opens the chooser without taking the focus.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(S::a11y_current_month());
    // A fixed policy makes sizeHint the actual size, so a change of text has to be announced to
    // the layout.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Does not call the change callback, so the owner can call it from within that callback without a
// loop.
void AppBarChoseMonthWidget::setMonth(int year, int month)
{
    m_year = year;
    m_month = month;
    // The new text may be wider or narrower; without this the layout would keep the old width.
    updateGeometry();
    update();
}

QString AppBarChoseMonthWidget::text() const
{
    if (m_titleBuilder) {
        // An empty result from the builder falls back to the plain form, such as 2024-03.
        const QString s = m_titleBuilder(m_year, m_month);
        if (!s.isEmpty())
            return s;
    }
    return QStringLiteral("%1-%2").arg(m_year).arg(date_utils::twoDigits(m_month));
}

QSize AppBarChoseMonthWidget::sizeHint() const
{
    QFontMetrics fm(pixelFont(18, 600));
    // 16 is the padding of 8 on each side of the text and 22 the room for the arrow. The font and
    // these widths have to match paintEvent, or the title would be cut off.
    return {fm.horizontalAdvance(text()) + 16 + 22, 36};
}

void AppBarChoseMonthWidget::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The keyboard focus shows as the hover shade does, as on the app bar's other actions.
    if (m_hover || hasFocus()) {
        QColor c = t.textMain;
        c.setAlphaF(0.06);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(rect(), 8, 8);
    }
    p.setFont(pixelFont(18, 600));
    p.setPen(t.textMain);
    const QRect tr(8, 0, width() - 30, height());
    p.drawText(tr, Qt::AlignVCenter | Qt::AlignLeft, text());
    // Down arrow.
    QPainterPath arrow;
    const qreal ax = width() - 20, ay = height() / 2.0 - 2;
    arrow.moveTo(ax, ay);
    arrow.lineTo(ax + 5, ay + 5);
    arrow.lineTo(ax + 10, ay);
    p.setPen(QPen(t.textMain, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
}

// The fields stay as they are: the old filter comes from the month shown now, and the title moves
// only if the callback leads to setMonth. A month below 1 stands for the whole year, so
// choose(2024, 0) reports a year filter for 2024.
void AppBarChoseMonthWidget::choose(int year, int month)
{
    if (!m_onChange)
        return;
    DateFilter oldF, newF;
    oldF.setMonthFilter(m_year, m_month, false);
    if (month < 1)
        newF.setYearFilter(year, false);
    else
        newF.setMonthFilter(year, month, false);
    m_onChange(oldF, newF);
}

void AppBarChoseMonthWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    openChooser();
}

void AppBarChoseMonthWidget::keyPressEvent(QKeyEvent *e)
{
    const int k = e->key();
    if ((k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) &&
        e->modifiers() == Qt::NoModifier) {
        // A held key must not stack chooser sheets.
        if (!e->isAutoRepeat())
            openChooser();
        // A repeated key is swallowed as well, so it does not travel on to the parent widget;
        // other keys go to the base class.
        return;
    }
    QWidget::keyPressEvent(e);
}

void AppBarChoseMonthWidget::openChooser()
{
    // The sheet's callback can come after this title has been destroyed. The guarded pointer is
    // null by then, and the choice is dropped.
    QPointer<AppBarChoseMonthWidget> self = this;
    QWidget *sheet = base::buildChooseMonthSheet(
        m_year, m_month, m_latestYear, m_wholeYear,
        [self](int y, int m) {
            if (self)
                self->choose(y, m);
        },
        m_disableLatter, m_showRange);
    base::showSheet(this, sheet);
}
