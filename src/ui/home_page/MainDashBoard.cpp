#include "ui/home_page/MainDashBoard.h"

#include "bean/BillStatItem.h"
#include "bean/billlist/BillGroupDay.h"
#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "book/BookManager.h"
#include "core/budget/BudgetFigures.h"
#include "core/stat/LocalStatHelper.h"
#include "core/stat/StatFigures.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/Decorations.h"
#include "ui/common/LayoutClear.h"
#include "ui/common/StyledLabel.h"
#include "ui/home_page/BudgetDashBoards.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomeMonthView.h"
#include "ui/home_page/HomePageForPC.h"
#include "ui/stat/StatCharts.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/OptionRows.h"
#include "utils/Clock.h"
#include "utils/PrefHooks.h"
#include "utils/date_utils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <limits>

namespace {

// One summary tile: tinted with its colour, a round mark, the label and the amount.
class SummaryTile : public QWidget {
public:
    SummaryTile(const QString &label, double value, const QColor &color, const QString &glyph,
                std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_label(label)
        , m_color(color)
        , m_glyph(glyph)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("summaryTile"));
        setFigure(value, color);
        setCursor(Qt::PointingHandCursor);
        QSizePolicy p(QSizePolicy::Expanding, QSizePolicy::Preferred);
        p.setHeightForWidth(true);
        setSizePolicy(p);
    }
    // The colour with the amount: a kept tile follows the colours chosen since it was made.
    void setFigure(double value, const QColor &color)
    {
        m_color = color;
        m_value = date_utils::formatMoney(value);
        setAccessibleName(m_label + QLatin1Char(' ') + m_value);
        setProperty("value", m_value);
        update();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return std::max(56, int(w / 2.5)); }
    QSize sizeHint() const override { return {180, 72}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor bg = m_color;
        bg.setAlphaF(0.1f);
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        const QRectF mark(12, (height() - 32) / 2.0, 32, 32);
        p.setBrush(m_color);
        p.drawRoundedRect(mark, 8, 8);
        p.setPen(Qt::white);
        p.setFont(pixelFont(16, 700));
        p.drawText(mark, Qt::AlignCenter, m_glyph);
        const qreal x = mark.right() + 10;
        p.setPen(t.hintColor);
        p.setFont(t.bodySmall.font());
        p.drawText(QRectF(x, 0, width() - x - 8, height() / 2.0 - 1), Qt::AlignLeft | Qt::AlignBottom, m_label);
        p.setPen(t.textMain);
        p.setFont(pixelFont(14, 700));
        const QString shown = QFontMetrics(p.font()).elidedText(m_value, Qt::ElideRight, int(width() - x - 8));
        setProperty("shownValue", shown);  // what a narrow tile cut the amount to
        p.drawText(QRectF(x, height() / 2.0 + 1, width() - x - 8, height() / 2.0), Qt::AlignLeft | Qt::AlignTop, shown);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && m_onTap)
            m_onTap();
    }

private:
    QString m_label, m_value;
    QColor m_color;
    QString m_glyph;
    std::function<void()> m_onTap;
};

QWidget *cardOf(QWidget *parent, QVBoxLayout **col, const QString &name)
{
    auto *c = new CardBox(parent);
    c->setObjectName(name);
    auto *l = new QVBoxLayout(c);
    l->setContentsMargins(12, 12, 12, 12);
    l->setSpacing(8);
    *col = l;
    return c;
}

using json_utils::j;

QString rangeText(const std::pair<double, std::optional<double>> &range)
{
    const auto [largest, smallest] = range;
    QString text = S::stat_max_bill_money() + QStringLiteral(": ") + date_utils::formatMoney(largest);
    if (smallest && *smallest > 0)
        text += QLatin1Char(' ') + S::stat_min_bill_money() + QStringLiteral(": ") + date_utils::formatMoney(*smallest);
    return text;
}

// A widget put into a shown layout shows in this turn: a layout shows what comes into it a turn
// later, painting its card twice.
void showNow(QWidget *w)
{
    if (w->parentWidget() && w->parentWidget()->isVisible())
        w->show();
}

// What every card also follows besides its figures: the month, how amounts are written and the
// colours taken when a card is made.
Json shownBase(const MonthBillList &list)
{
    return Json::array({list.year, list.month, pref_hooks::thousandsEnabled(),
                        j(pref_hooks::commonCurrencySign()), AppTheme::current().dark,
                        base::getBillColor(0).rgba(), base::getBillColor(1).rgba()});
}

Json figuresOf(const std::shared_ptr<UserBudget> &b)
{
    if (!b)
        return nullptr;
    return Json::array({b->toJson(), b->used, b->category ? b->category->toJson() : Json(nullptr)});
}

std::string dailyShown(const MonthBillList &list, const std::pair<double, std::optional<double>> &range,
                       const std::vector<std::shared_ptr<DayStat>> &days)
{
    const auto &book = BookManager::instance().currentBook;
    const std::optional<Json> config = book && book->config ? book->config->toJson() : std::nullopt;
    Json out = shownBase(list);
    out.push_back(config ? *config : Json(nullptr));
    out.push_back(Json::array({range.first, j(range.second)}));
    for (const auto &d : days)
        out.push_back(d ? stat_figures::of(*d) : Json(nullptr));
    return out.dump();
}

} // namespace

MainDashBoardPage::MainDashBoardPage(HomePageData *data, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("mainDashBoard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *host = new QWidget(scroll);
    m_col = new QVBoxLayout(host);
    m_col->setContentsMargins(0, 12, 0, 0);
    m_col->setSpacing(12);
    m_col->addSpacing(64);
    m_col->addStretch(1);
    scroll->setWidget(host);
    outer->addWidget(scroll);
    // A timer rather than a queued call: the layout and paint of one card, queued meanwhile,
    // come in a turn before the next card is made.
    m_partTimer = new QTimer(this);
    m_partTimer->setSingleShot(true);
    m_partTimer->setInterval(0);
    connect(m_partTimer, &QTimer::timeout, this, &MainDashBoardPage::buildNextPart);
    m_rebuildTimer = new QTimer(this);
    m_rebuildTimer->setSingleShot(true);
    m_rebuildTimer->setInterval(0);
    connect(m_rebuildTimer, &QTimer::timeout, this, &MainDashBoardPage::rebuild);
    m_retireTimer = new QTimer(this);
    m_retireTimer->setSingleShot(true);
    m_retireTimer->setInterval(100);
    connect(m_retireTimer, &QTimer::timeout, this, [this] {
        for (const QPointer<QWidget> &card : std::exchange(m_retired, {}))
            delete card.data();
    });
    if (data)
        connect(data, &HomePageData::changed, this, [this] {
            const MonthBillList &list = m_data->list();
            if (list.year == m_builtYear && list.month == m_builtMonth) {
                rebuild();
                return;
            }
            // Another month: its rows are painted first; the figures of the whole month follow
            // in a later turn of the event loop. A timer rather than a queued call: the events
            // queued by the rows' turn are handled first, and input gets its turn in between.
            m_rebuildTimer->start();
        });
    rebuild();
}

MainDashBoardPage::~MainDashBoardPage()
{
    // Taken out of the column, they are no children of it any more.
    for (const QPointer<QWidget> &card : std::as_const(m_retired))
        delete card.data();
}

void MainDashBoardPage::setPieType(int type)
{
    if (type == m_pieType)
        return;
    m_pieType = type;
    // Only the pie card shows the type; one still to come in a rebuild takes it then.
    if (m_data && m_nextPart > Pie && m_data->list().year >= 1 && m_data->list().month >= 1) {
        if (!m_parts[Pie] || !showIn(Pie, m_parts[Pie], {}, {}))
            place(Pie, buildPieCard(m_col->parentWidget()));
        m_shown[Pie] = shownOf(Pie);
    }
}

std::pair<double, std::optional<double>> MainDashBoardPage::billRange(const HomePageData &data)
{
    return HomeMonthView::billRangeOf(data.list());
}

const HomeMonthView *MainDashBoardPage::madeForBook() const
{
    const HomeMonthView *made = m_data->made();
    return made && HomeMonthView::sameFigures(made->book, BookManager::instance().currentBook) ? made : nullptr;
}

void MainDashBoardPage::rebuild()
{
    m_rebuildTimer->stop();
    m_partTimer->stop();
    if (!m_data) {
        for (int part = 0; part < PartCount; ++part) {
            place(part, nullptr);
            m_shown[part].reset();
        }
        return;
    }
    m_builtYear = m_data->list().year;
    m_builtMonth = m_data->list().month;
    m_nextPart = Tiles;
    buildNextPart();
}

void MainDashBoardPage::buildNextPart()
{
    if (!m_data || m_nextPart >= PartCount)
        return;
    const MonthBillList &list = m_data->list();
    // Before the first month is loaded only the tiles stand.
    const bool loaded = list.year >= 1 && list.month >= 1;
    QWidget *host = m_col->parentWidget();
    const int part = m_nextPart++;
    if (part == PieFigures) {
        m_pieStat.reset();
        if (loaded) {
            // Made with the list on the reading worker, or made here when the list came another
            // way or changed since.
            const HomeMonthView *made = madeForBook();
            m_pieStat = made ? made->categories
                             : HomeMonthView::categoriesOf(list, BookManager::instance().currentBook,
                                                           LocalStatHelper::viewerNow());
            if (made) {
                // Nothing was computed in this turn: the pie follows in it.
                buildNextPart();
                return;
            }
        }
        m_partTimer->start();
        return;
    }
    std::string shown;
    std::pair<double, std::optional<double>> range;
    std::vector<std::shared_ptr<DayStat>> days;
    if (part == Daily && loaded) {
        const HomeMonthView *made = madeForBook();
        range = made ? made->billRange : billRange(*m_data);
        days = made ? made->days : HomeMonthView::daysOf(list);
        shown = dailyShown(list, range, days);
    } else if (part == Tiles || loaded) {
        shown = shownOf(part);
    }
    if (m_shown[part] == shown) {
        // The card shows these figures already: nothing to lay out or paint again.
        buildNextPart();
        return;
    }
    // A card standing shows the new figures itself; one is made only where none stands or the
    // figures need another set of cards.
    const bool kept = (part == Tiles || loaded) && m_parts[part] && showIn(part, m_parts[part], range, days);
    if (!kept) {
        QWidget *card = nullptr;
        if (part == Tiles)
            card = buildTiles(host);
        else if (loaded)
            card = part == Daily ? buildDailyCard(host, range, days)
                   : part == Pie ? buildPieCard(host)
                                 : buildBudgetCards(host);
        place(part, card);
    }
    m_shown[part] = std::move(shown);
    // Three turns: the tiles with the bars, the figures by category, the pie with the budget
    // cards. Each new card starts a layout, a paint and its chart's animation; fewer turns keep
    // those together, and none of the three is long.
    if (part == Tiles || part == Pie) {
        buildNextPart();
        return;
    }
    if (m_nextPart < PartCount)
        m_partTimer->start();
}

std::string MainDashBoardPage::shownOf(int part) const
{
    const MonthBillList &list = m_data->list();
    Json out = shownBase(list);
    switch (part) {
    case Tiles:
        out.push_back(Json::array({list.totalSpend(), list.totalIncome(), list.getYuE()}));
        break;
    case Pie:
        out.push_back(m_pieType);
        if (m_pieStat) {
            const TimeRangeStatistics &s = *m_pieStat;
            out.push_back(stat_figures::of(s.catebills));
            out.push_back(s.incatebills ? stat_figures::of(*s.incatebills) : Json(nullptr));
            out.push_back(Json::array({j(s.totalspend), j(s.totaltransfee), j(s.totalincome),
                                       j(s.totalbaoxiaoincome), j(s.refundincome)}));
        }
        break;
    case Budget:
        if (list.hasBudget()) {
            out.push_back(figuresOf(list.budgets->fullBudget));
            for (const auto &b : list.budgets->cateBudgets)
                out.push_back(figuresOf(b));
            const budget_figures::PcRings r = budget_figures::pcRings(list, kclock::nowSec());
            out.push_back(Json::array({r.budget, r.used, r.currentMonth, r.todaySpend, r.perDay}));
        }
        break;
    default:
        break;
    }
    return out.dump();
}

void MainDashBoardPage::place(int part, QWidget *card)
{
    QPointer<QWidget> &slot = m_parts[part];
    if (slot) {
        if (card) {
            // The new card stands where the old one stood and shows in this turn: a layout shows
            // what comes into it a turn later, and meanwhile the column would shrink by the
            // card and grow again, painting the whole column twice.
            card->setGeometry(slot->geometry());
            delete m_col->replaceWidget(slot, card);
            showNow(card);
        } else {
            m_col->removeWidget(slot);
        }
        // Out of the column at once: a card freed while still in it has the whole column
        // painted again.
        slot->hide();
        slot->setParent(nullptr);
        m_retired.append(slot);
        m_retireTimer->start();
    } else if (card) {
        // The cards stand in their order, before the closing space.
        int at = 0;
        for (int i = 0; i < part; ++i)
            at += m_parts[i] ? 1 : 0;
        m_col->insertWidget(at, card);
    }
    slot = card;
}

QWidget *MainDashBoardPage::buildBudgetCards(QWidget *parent)
{
    // The rings, the chart and the table read as one card: top, middle and bottom.
    const MonthBillList &list = m_data->list();
    QWidget *parts[] = {budget_dashboards::buildEntry(list, kclock::nowSec(), parent),
                        budget_dashboards::buildCompareChart(list, parent), budget_dashboards::buildTable(list, parent)};
    if (!parts[0] && !parts[1] && !parts[2])
        return nullptr;
    auto *group = new QWidget(parent);
    group->setObjectName(QStringLiteral("budgetDashBoards"));
    auto *l = new QVBoxLayout(group);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    for (QWidget *w : parts)
        if (w) {
            w->setParent(group);
            l->addWidget(w);
        }
    return group;
}

QWidget *MainDashBoardPage::buildTiles(QWidget *parent)
{
    const MonthBillList &list = m_data->list();
    auto *row = new QWidget(parent);
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    QPointer<MainDashBoardPage> self(this);
    // The month the tiles show when tapped: they are kept for the months after.
    auto open = [self] {
        if (self)
            base::gotoPage(self, home_hooks::makePage(QStringLiteral("statistics"), S::statistics_title(),
                                                      {{QStringLiteral("year"), int(self->m_builtYear)},
                                                       {QStringLiteral("month"), int(self->m_builtMonth)}}));
    };
    grid->addWidget(new SummaryTile(S::month_spend(), list.totalSpend(), base::getBillColor(0), QStringLiteral("支"), open, row),
                    0, 0);
    grid->addWidget(new SummaryTile(S::month_income(), list.totalIncome(), base::getBillColor(1), QStringLiteral("收"), open, row),
                    0, 1);
    grid->addWidget(new SummaryTile(S::month_balance(), list.getYuE(), base::getBillColor(5), QStringLiteral("余"), open, row),
                    0, 2);
    return row;
}

QWidget *MainDashBoardPage::buildDailyCard(QWidget *parent,
                                           const std::pair<double, std::optional<double>> &range,
                                           const std::vector<std::shared_ptr<DayStat>> &days)
{
    QVBoxLayout *col = nullptr;
    QWidget *c = cardOf(parent, &col, QStringLiteral("dailyBarChartDashBoard"));
    col->addWidget(new StyledLabel(S::stat_title_spend_bar(), [](const Theme &t) { return t.bodyMedium.withSize(16).withWeight(700); }, c));
    auto *rangeLabel = new StyledLabel(rangeText(range), roles::bodySmall, c);
    rangeLabel->setObjectName(QStringLiteral("billRangeLine"));
    col->addWidget(rangeLabel);
    DateFilter month;
    month.setMonthFilter(m_data->list().year, m_data->list().month, false);
    const auto &book = BookManager::instance().currentBook;
    col->addWidget(stat_charts::buildDailyChart(this, month, book ? book->config : std::nullopt, days, 0, true, 2.5));
    return c;
}

QWidget *MainDashBoardPage::buildPieCard(QWidget *parent)
{
    QVBoxLayout *col = nullptr;
    QWidget *c = cardOf(parent, &col, QStringLiteral("categoryPieChartDashBoard"));
    col->addWidget(buildPieArea(c));
    auto *sw = new SwitchButton({S::spend(), S::income()}, m_pieType, [this](int i) {
        QTimer::singleShot(0, this, [this, i] { setPieType(i == 0 ? 0 : 1); });
    }, c);
    sw->setObjectName(QStringLiteral("pieTypeSwitch"));
    auto *swRow = new QHBoxLayout;
    swRow->addStretch(1);
    swRow->addWidget(sw);
    swRow->addStretch(1);
    col->addLayout(swRow);
    return c;
}

const TimeRangeStatistics &MainDashBoardPage::pieFigures() const
{
    static const TimeRangeStatistics noFigures = LocalStatHelper::zero();
    return m_pieStat ? *m_pieStat : noFigures;
}

const std::vector<std::shared_ptr<CategoryStat>> &MainDashBoardPage::pieStats() const
{
    static const std::vector<std::shared_ptr<CategoryStat>> none;
    const TimeRangeStatistics &s = pieFigures();
    return m_pieType == 1 ? (s.incatebills ? *s.incatebills : none) : s.catebills;
}

QWidget *MainDashBoardPage::buildPieArea(QWidget *parent)
{
    const TimeRangeStatistics &s = pieFigures();
    auto *area = new QWidget(parent);
    area->setObjectName(QStringLiteral("pieArea"));
    auto *al = new QHBoxLayout(area);
    al->setContentsMargins(0, 0, 0, 0);
    if (s.isEmpty()) {
        auto *empty = new StyledLabel(m_pieType == 1 ? S::common_no_income_data() : S::common_no_spend_data(),
                                      roles::bodySmall, area);
        empty->setObjectName(QStringLiteral("pieEmptyText"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(160);
        al->addWidget(empty);
    } else {
        al->addWidget(stat_charts::buildCategoryPieChart(this, pieStats(), s.kindTotal(m_pieType), m_pieType, 1.8), 3);
        if (QWidget *top = buildTopFive(area))
            al->addWidget(top, 2);
    }
    return area;
}

namespace {

QString topFiveText(const std::shared_ptr<CategoryStat> &stat)
{
    return stat && stat->category
        ? stat->category->name.value_or(QString()) + QStringLiteral("  ") + date_utils::formatMoney(stat->getValue())
        : QStringLiteral("出错了");
}

// The round mark of a row: its colour set only when it changes, a style sheet being slow to apply.
void markTopFive(QWidget *mark, const std::shared_ptr<CategoryStat> &stat, int index)
{
    const QString color =
        stat_charts::paletteColor(stat && stat->category && stat->category->type == 1 ? 1 : 0, index).name();
    if (mark->property("color").toString() == color)
        return;
    mark->setProperty("color", color);
    mark->setStyleSheet(QStringLiteral("background:%1;border-radius:5px;").arg(color));
}

} // namespace

QWidget *MainDashBoardPage::buildTopFive(QWidget *parent)
{
    const auto &shown = pieStats();
    if (shown.empty())
        return nullptr;
    auto *top = new QWidget(parent);
    top->setObjectName(QStringLiteral("topFive"));
    auto *tl = new QVBoxLayout(top);
    tl->addStretch(1);
    tl->addWidget(new StyledLabel(S::top_5(), [](const Theme &t) { return t.bodySmall.withWeight(700); }, top));
    for (int i = 0; i < std::min<int>(5, int(shown.size())); ++i) {
        const auto &stat = shown[size_t(i)];
        auto *row = new QHBoxLayout;
        auto *mark = new QWidget(top);
        mark->setObjectName(QStringLiteral("topFiveMark"));
        mark->setFixedSize(10, 10);
        markTopFive(mark, stat, i);
        row->addWidget(mark);
        auto *label = new StyledLabel(topFiveText(stat), roles::bodySmall, top);
        label->setObjectName(QStringLiteral("topFiveRow"));
        row->addWidget(label, 1);
        tl->addLayout(row);
    }
    tl->addStretch(1);
    return top;
}

bool MainDashBoardPage::showTopFive(QWidget *area)
{
    const auto &shown = pieStats();
    QWidget *top = area->findChild<QWidget *>(QStringLiteral("topFive"));
    const qsizetype rows = std::min<qsizetype>(5, qsizetype(shown.size()));
    if (top) {
        const auto marks = top->findChildren<QWidget *>(QStringLiteral("topFiveMark"));
        const auto labels = top->findChildren<QLabel *>(QStringLiteral("topFiveRow"));
        if (rows > 0 && marks.size() == rows && labels.size() == rows) {
            for (int i = 0; i < rows; ++i) {
                markTopFive(marks[i], shown[size_t(i)], i);
                labels[i]->setText(topFiveText(shown[size_t(i)]));
            }
            return true;
        }
        delete top;
    }
    if ((top = buildTopFive(area))) {
        static_cast<QBoxLayout *>(area->layout())->addWidget(top, 2);
        showNow(top);
    }
    return true;
}

bool MainDashBoardPage::showIn(int part, QWidget *card, const std::pair<double, std::optional<double>> &range,
                               const std::vector<std::shared_ptr<DayStat>> &days)
{
    const MonthBillList &list = m_data->list();
    switch (part) {
    case Tiles: {
        // The row holds its three tiles, in their order, and nothing else of that name.
        const auto tiles = card->findChildren<QWidget *>(QStringLiteral("summaryTile"));
        if (tiles.size() != 3)
            return false;
        const double values[] = {list.totalSpend(), list.totalIncome(), list.getYuE()};
        const int colors[] = {0, 1, 5};
        for (int i = 0; i < 3; ++i)
            static_cast<SummaryTile *>(tiles[i])->setFigure(values[i], base::getBillColor(colors[i]));
        return true;
    }
    case Daily: {
        auto *line = card->findChild<QLabel *>(QStringLiteral("billRangeLine"));
        auto *chart = card->findChild<QWidget *>(QStringLiteral("dailyBarChart"));
        DateFilter month;
        month.setMonthFilter(list.year, list.month, false);
        const auto &book = BookManager::instance().currentBook;
        if (!line || !chart
            || !stat_charts::refillDailyChart(chart, this, month, book ? book->config : std::nullopt, days, 0, true))
            return false;
        line->setText(rangeText(range));
        return true;
    }
    case Pie: {
        auto *area = card->findChild<QWidget *>(QStringLiteral("pieArea"));
        auto *sw = card->findChild<SwitchButton *>(QStringLiteral("pieTypeSwitch"));
        if (!area || !sw)
            return false;
        sw->setSelectedIndex(m_pieType);
        const TimeRangeStatistics &s = pieFigures();
        QWidget *pie = area->findChild<QWidget *>(QStringLiteral("categoryPie"));
        if (!s.isEmpty() && pie
            && stat_charts::refillCategoryPieChart(pie, this, pieStats(), s.kindTotal(m_pieType), m_pieType)) {
            return showTopFive(area);
        }
        // The empty state, or the pie after it: the card keeps its frame and switch.
        QWidget *fresh = buildPieArea(card);
        delete card->layout()->replaceWidget(area, fresh);
        delete area;
        showNow(fresh);
        return true;
    }
    default:
        return false;
    }
}
