/*
 * Builds the cards of a statistics list as Qt widgets: pies and charts with their switches, and
 * the pieces of a table. A table is a header rounded at the top, painted rows, and a closing row
 * or empty-state foot rounded below, so the pieces read as one card when stacked. The member and
 * chart cards keep their own copy of the statistics and, on a switch, swap their whole inner card
 * in build(). Taps queue that swap for a later event-loop turn. The category card is built once
 * and only reports the picked type.
 */
#include "ui/stat/StatCards.h"

#include "core/kv/KV.h"
#include "currency/CurrencyHelper.h"
#include "texts/S.h"
#include "ui/common/Decorations.h"
#include "ui/common/LayoutClear.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/Tappable.h"
#include "ui/stat/StatCharts.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/OptionRows.h"
#include "utils/Decimal.h"
#include "utils/date_utils.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace stat_cards {

namespace {

// A row that runs onTap when clicked.
using TapRow = Tappable<QWidget>;

QWidget *sectionTitle(const QString &text, QWidget *parent)
{
    auto *l = new StyledLabel(text, [](const Theme &t) { return t.bodyMedium.withSize(16).withWeight(700); }, parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Returns the card and, through `col`, its layout for the caller to fill; `col` is written
// unconditionally and must not be null. The caller still has to place the card in a layout.
QWidget *newCard(QWidget *parent, QVBoxLayout **col, const base::CornerRadii &corners = base::buildRoundCorner())
{
    auto *c = new CardBox(parent);
    c->setCorners(corners);
    auto *l = new QVBoxLayout(c);
    l->setContentsMargins(12, 12, 12, 12);
    l->setSpacing(12);
    *col = l;
    return c;
}

// Equal stretches on both sides keep the widget in the middle. The layout makes `w` a child of the
// new row, whatever parent it was made with, so it goes when the row goes.
QWidget *centred(QWidget *w, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->addStretch(1);
    l->addWidget(w);
    l->addStretch(1);
    return row;
}

} // namespace

QWidget *buildStatTitleLayout(const QString &title, const std::optional<QString> &headerTitle,
                              const std::optional<QString> &subtitle, QWidget *parent)
{
    QVBoxLayout *col = nullptr;
    QWidget *c = newCard(parent, &col, base::buildRoundCorner(true));
    col->setSpacing(6);
    c->setObjectName(QStringLiteral("statTableHeader"));
    col->addWidget(sectionTitle(title, c));
    if (subtitle) {
        auto *s = new StyledLabel(*subtitle, roles::bodySmall, c);
        s->setAlignment(Qt::AlignCenter);
        s->setWordWrap(true);
        col->addWidget(s);
    }
    auto *row = new QHBoxLayout;
    auto head = [&](const QString &text, int stretch, Qt::Alignment a) {
        auto *l = new StyledLabel(text, [](const Theme &t) { return t.bodySmall.withWeight(700); }, c);
        l->setAlignment(a | Qt::AlignVCenter);
        row->addWidget(l, stretch);
    };
    // The stretches 2:3:3:3 add up to 11, the number StatDetailRowWidget::paintEvent divides its
    // width by. Change both together, or the titles drift from the amounts under them.
    head(headerTitle.value_or(S::date()), 2, Qt::AlignHCenter);
    head(S::income(), 3, Qt::AlignRight);
    head(S::spend(), 3, Qt::AlignRight);
    head(S::balance(), 3, Qt::AlignRight);
    col->addLayout(row);
    col->addWidget(new Divider(Qt::Horizontal, c));
    return c;
}

// An average row ends the table just like the last row: both set m_closes, which rounds the lower
// corners and drops the divider.
StatDetailRowWidget::StatDetailRowWidget(const QString &title, double income, double spend, double balance,
                                         std::function<void()> onTap, bool isLast, bool isAverage, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_income(income)
    , m_spend(spend)
    , m_balance(balance)
    , m_onTap(std::move(onTap))
    , m_closes(isLast || isAverage)
{
    setObjectName(QStringLiteral("statDetailRow"));
    setFixedHeight(40);
    setAccessibleName(title);
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
}

// The sign is judged on the rounded amount: 0.004 rounds to 0.00 and gets no plus, while 0.01 gets
// one before its money text. paintEvent picks the colour by the same test, so sign and colour
// agree.
QString StatDetailRowWidget::balanceText(double balance)
{
    return Decimal::round2(balance) > 0 ? QStringLiteral("+") + date_utils::formatMoney(balance)
                                        : date_utils::formatMoney(balance);
}

void StatDetailRowWidget::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(t.cardColor);
    p.drawPath(base::roundedPath(rect(), m_closes ? base::buildRoundCorner(false, true) : base::CornerRadii{}));
    // 12 px stay free on each side, as in the header card. At a width of 354, w is 330 and a unit
    // 30, so the columns start at 12, 72, 162 and 252 and the last ends at 342.
    const int w = width() - 24;
    const double unit = w / 11.0;
    p.setFont(t.bodySmall.font());
    p.setPen(t.textMain);
    p.drawText(QRectF(12, 0, unit * 2, height()), Qt::AlignCenter, m_title);
    p.drawText(QRectF(12 + unit * 2, 0, unit * 3, height()), Qt::AlignRight | Qt::AlignVCenter,
               date_utils::formatMoney(m_income));
    p.drawText(QRectF(12 + unit * 5, 0, unit * 3, height()), Qt::AlignRight | Qt::AlignVCenter,
               date_utils::formatMoney(m_spend));
    // A balance of 0.00 takes the spend colour, whatever binary leftover it carries.
    p.setPen(base::getBillColor(Decimal::round2(m_balance) > 0 ? 1 : 0));
    p.drawText(QRectF(12 + unit * 8, 0, unit * 3, height()), Qt::AlignRight | Qt::AlignVCenter, balanceText(m_balance));
    if (!m_closes) {
        p.setPen(QPen(t.dividerColor, 0.5));
        p.drawLine(QPointF(12, height() - 0.5), QPointF(width() - 12, height() - 0.5));
    }
}

void StatDetailRowWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && m_onTap)
        m_onTap();
}

// ---- member card ----

MemberPieChartWrapper::MemberPieChartWrapper(const TimeRangeStatistics &s,
                                             std::function<void(const std::shared_ptr<MemberStat> &)> onTap,
                                             int type, QWidget *parent)
    : QWidget(parent), m_stat(s), m_onTap(std::move(onTap)), m_type(type == 0 ? 0 : 1)
{
    setObjectName(QStringLiteral("memberPieCard"));
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(0, 0, 0, 0);
    build();
}

// For callers outside the card: redraws before returning and emits no typeChosen. Calling it from
// the card's own switch would remove that switch while its callback runs. Any type but 0 counts as
// income.
void MemberPieChartWrapper::switchType(int type)
{
    m_type = type == 0 ? 0 : 1;
    build();
}

void MemberPieChartWrapper::build()
{
    base::clearLayout(m_col);
    QVBoxLayout *col = nullptr;
    QWidget *c = newCard(this, &col);
    col->addWidget(sectionTitle(S::title_member_stat(), c));
    const double total = m_type == 1 ? m_stat.totalincome.value_or(0) : m_stat.totalspend.value_or(0);
    // Both branches below are named lists, so `members` refers to one of them without a copy; a
    // temporary as the empty case would copy the whole list.
    static const std::vector<std::shared_ptr<MemberStat>> none;
    const auto &members = m_stat.memberdata ? *m_stat.memberdata : none;
    col->addWidget(stat_charts::buildMemberPieChart(this, members, total, m_type));
    auto *sw = new SwitchButton({S::spend(), S::income()}, m_type, [this](int i) {
        // The pick counts at once; the redraw waits, as it replaces the switch being tapped.
        m_type = i == 0 ? 0 : 1;
        // With the card as context object, Qt drops the queued call if the card is deleted first.
        QMetaObject::invokeMethod(this, [this] { build(); }, Qt::QueuedConnection);
        emit typeChosen(m_type);
    }, c);
    sw->setObjectName(QStringLiteral("memberTypeSwitch"));
    col->addWidget(centred(sw, c));
    // Members with 0 or less get a row too, though the pie leaves them out.
    for (const auto &m : members) {
        auto tap = m_onTap;
        // The shared pointer held by the row keeps the member alive for the callback, independent
        // of the list it came from.
        auto member = m;
        auto *row = new TapRow([tap, member] {
            if (tap)
                tap(member);
        }, c);
        row->setObjectName(QStringLiteral("memberRow"));
        auto *rl = new QHBoxLayout(row);
        rl->setContentsMargins(4, 6, 4, 6);
        rl->addWidget(new StyledLabel(m->name.value_or(QString()), roles::bodyMedium, row));
        rl->addStretch(1);
        rl->addWidget(new StyledLabel(
            date_utils::formatMoney(m->getValue(m_type), -1, CurrencyHelper::getCommonCurrencySign()), roles::bodyMedium,
            row));
        rl->addWidget(new ArrowIndicator(row));
        col->addWidget(row);
    }
    m_col->addWidget(c);
}

// ---- category card ----

CategoryPieChartWrapper::CategoryPieChartWrapper(bool showSwitch, int type, const TimeRangeStatistics &s,
                                                 std::function<void(int)> onType, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("categoryPieCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    static const std::vector<std::shared_ptr<CategoryStat>> none;
    const auto &list = type == 1 ? (s.incatebills ? *s.incatebills : none) : s.catebills;
    // The category rows follow the card; with none it is a card of its own.
    QVBoxLayout *col = nullptr;
    QWidget *c = newCard(this, &col, list.empty() ? base::buildRoundCorner() : base::buildRoundCorner(true));
    col->addWidget(sectionTitle(QStringLiteral("分类统计"), c));
    const double total = type == 1 ? s.totalincome.value_or(0) : s.totalspend.value_or(0);
    // The 0 asks for the window's own chart ratio, false for shares in the labels (30 of 120 gives
    // "25.00%"), true for the total in the middle.
    col->addWidget(stat_charts::buildCategoryPieChart(this, list, total, type, 0, false, true));
    if (list.empty())
        col->addWidget(buildDefaultEmpty(QString(), c));
    auto *sw = new SwitchButton(showSwitch ? QStringList{QStringLiteral("支出"), QStringLiteral("收入")} : QStringList{},
                                type != 0 ? 1 : 0, [onType](int i) {
                                    if (onType)
                                        onType(i == 0 ? 0 : 1);
                                },
                                c);
    sw->setObjectName(QStringLiteral("categoryTypeSwitch"));
    col->addWidget(centred(sw, c));
    outer->addWidget(c);
}

QWidget *buildEmptyTableEnd(QWidget *parent)
{
    QVBoxLayout *col = nullptr;
    QWidget *c = newCard(parent, &col, base::buildRoundCorner(false, true));
    c->setObjectName(QStringLiteral("statTableEmpty"));
    // Takes back the 12 px margins newCard sets, so the empty state can reach the card's edges.
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(buildDefaultEmpty(QString(), c));
    return c;
}

// ---- chart card ----

ChartWrapper::ChartWrapper(bool daily, int initialType, const DateFilter &date,
                           const std::optional<BookConfig> &config, const TimeRangeStatistics &s,
                           QWidget *parent, std::optional<int> mode)
    : QWidget(parent), m_daily(daily), m_type(initialType),
      m_mode(mode ? *mode : int(KV::getSysInt(QString::fromLatin1(kModeKey)).value_or(0))), m_config(config),
      m_stat(s)
{
    setObjectName(daily ? QStringLiteral("dailyChartCard") : QStringLiteral("monthChartCard"));
    m_date.copy(&date, false);
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(0, 0, 0, 0);
    build();
}

// The pick counts at once (a list built anew keeps it); the redraw waits for a later turn, as it
// replaces the switch being tapped.
void ChartWrapper::onSwitchType(int type)
{
    if (type == m_type)
        return;
    m_type = type;
    QMetaObject::invokeMethod(this, [this] { build(); }, Qt::QueuedConnection);
}

void ChartWrapper::toggleMode()
{
    // Any mode but 1 shows as the line chart, so it flips to 1. A card made later without a mode
    // argument starts from the value saved here.
    m_mode = m_mode == 1 ? 0 : 1;
    KV::saveSysInt(QString::fromLatin1(kModeKey), m_mode);
    QMetaObject::invokeMethod(this, [this] { build(); }, Qt::QueuedConnection);
}

void ChartWrapper::build()
{
    base::clearLayout(m_col);
    QVBoxLayout *col = nullptr;
    QWidget *c = newCard(this, &col);
    auto *header = new QHBoxLayout;
    header->addSpacing(36);
    header->addWidget(sectionTitle(m_daily ? S::stat_title_daily() : S::stat_title_month(), c), 1);
    auto *mode = new SwitchButton({QStringLiteral("〰"), QStringLiteral("▮▮")}, m_mode == 1 ? 1 : 0, [this](int i) {
        // toggleMode flips whatever is set, so it may run only on a real change: in bar mode (1) a
        // tap on item 1 compares true with true and does nothing.
        if ((i == 1) != (m_mode == 1))
            toggleMode();
    }, c);
    mode->setObjectName(QStringLiteral("chartModeButton"));
    mode->setToolTip(m_mode == 1 ? QStringLiteral("柱状图") : QStringLiteral("折线图"));
    header->addWidget(mode);
    col->addLayout(header);
    static const std::vector<std::shared_ptr<DayStat>> noDays;
    static const std::vector<std::shared_ptr<MonthStat>> noMonths;
    if (m_daily)
        col->addWidget(stat_charts::buildDailyChart(this, m_date, m_config, m_stat.daybills ? *m_stat.daybills : noDays,
                                                    m_type, m_mode == 1));
    else
        col->addWidget(stat_charts::buildMonthChart(this, m_date, m_stat.monthbills ? *m_stat.monthbills : noMonths,
                                                    m_type, m_mode == 1));
    QStringList items{S::spend(), S::income()};
    int selected;
    // Maps the type to the switch position: daily 0, 1 and -1 give 0, 1 and 2; monthly 0, 1, -2
    // and -1 give 0, 1, 2 and 3. Other values fall to the last item.
    if (m_daily) {
        items << S::all();
        selected = m_type == 0 ? 0 : (m_type == 1 ? 1 : 2);
    } else {
        items << S::balance() << S::all();
        selected = m_type == 0 ? 0 : (m_type == 1 ? 1 : (m_type == -2 ? 2 : 3));
    }
    const bool daily = m_daily;
    auto *sw = new SwitchButton(items, selected, [this, daily](int i) {
        // The reverse of the mapping above, to be changed with it: position 2 means -1 (all) on a
        // daily card but -2 (balance) on a monthly one, where 3 means -1.
        onSwitchType(i == 0 ? 0 : (i == 1 ? 1 : (daily ? -1 : (i == 2 ? -2 : -1))));
    }, c);
    sw->setObjectName(QStringLiteral("chartTypeSwitch"));
    col->addWidget(centred(sw, c));
    m_col->addWidget(c);
}

} // namespace stat_cards
