/*
 * Lets the user choose a year and month, either in a sheet with two scrolling columns or on a
 * horizontal strip of chips. The sheet keeps its own selection: tapping a year rebuilds both
 * columns, while tapping a month closes the sheet and hands the result to the callback after a
 * delay. The strip keeps no selection of its own; it reads the period from its holder, writes taps
 * back and recolours its chips from what it reads. The sheet's range row takes its text and its
 * destination from process-wide hooks.
 */
#include "ui/widget/picker/ChooseMonthWidget.h"

#include "bean/Book.h"
#include "book/BookManager.h"
#include "utils/Clock.h"
#include "texts/S.h"
#include "ui/base/Overlay.h"
#include "ui/common/Decorations.h"
#include "ui/common/LayoutClear.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace month_hooks {
namespace {
// Shared by the whole process. With an empty g_range the text comes from the current book; with an
// empty g_editor the range row just closes the sheet.
std::function<std::optional<QString>(int, int)> g_range;
std::function<void(QWidget *)> g_editor;
} // namespace
void setRangeTextSource(std::function<std::optional<QString>(int, int)> source) { g_range = std::move(source); }
void setBookEditorOpener(std::function<void(QWidget *)> opener) { g_editor = std::move(opener); }
std::optional<QString> rangeText(int y, int m)
{
    // An installed source has the last word: when it returns nothing, the book is not asked.
    if (g_range)
        return g_range(y, m);
    // The current book's custom month range, when its months start on a later day.
    const auto &book = BookManager::instance().currentBook;
    // A start day of 1 is the plain calendar month, so it has no range text to show.
    if (!book || !book->config || !book->config->range || book->config->startDay <= 1)
        return std::nullopt;
    return BookConfig::getRangDisplay(book->config, y, m);
}
void openEditor(QWidget *c)
{
    if (g_editor)
        g_editor(c);
}
} // namespace month_hooks

namespace {
QDate today() { return QDateTime::fromMSecsSinceEpoch(kclock::nowMs()).date(); }

// Hands back two things: the scroll area as the result and, through inner, the layout that the
// rebuild methods fill. The area takes ownership of the body widget.
QScrollArea *scroller(QWidget *parent, QVBoxLayout *&inner)
{
    auto *area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("kitScrollBody"));
    inner = new QVBoxLayout(body);
    inner->setContentsMargins(0, 4, 0, 4);
    inner->setSpacing(0);
    area->setWidget(body);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

// Empties the layout while one of its buttons may still be delivering the tap that led here
// (tapYear rebuilds the column holding the tapped year). Widgets are therefore hidden now and
// deleted later from the event loop, while the layout items can go at once.
void clear(QVBoxLayout *l)
{
    while (QLayoutItem *it = l->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        if (QLayout *sub = it->layout()) {
            base::clearLayout(sub, base::LayoutClear::Hidden);
        }
        delete it;
    }
}
} // namespace

ChooseMonthWidget::ChooseMonthWidget(const Options &o, QWidget *parent)
    : QWidget(parent)
    , m_o(o)
    , m_endYear(o.endYear.value_or(today().year() + 2))
    , m_thisMonth(today().month())
    , m_selectedYear(o.year)
    , m_selectedMonth(o.month)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(0);
    row->addWidget(scroller(this, m_years), 1);
    row->addWidget(new Divider(Qt::Vertical, this));
    row->addWidget(scroller(this, m_months), 2);
    // Read once for the period the sheet opened with, and before the theme callback below, which
    // builds the row from this text. Tapping another year does not change it.
    if (o.showRangeConfig)
        m_rangeText = month_hooks::rangeText(o.year, o.month).value_or(S::book_range_title_custom());
    // The years and months are handed theme colours: they are made again when the theme changes.
    AppTheme::follow(this, [this](const Theme &) {
        rebuildYears();
        rebuildMonths();
    });
}

QList<int> ChooseMonthWidget::listedYears() const
{
    // Both ends are included: an end year of 2026 lists 2026 down to 2000. An end year before 2000
    // gives an empty list.
    QList<int> out;
    for (int y = m_endYear; y >= kStartYear; --y)
        out << y;
    return out;
}

bool ChooseMonthWidget::isMonthEnabled(int month) const
{
    // With disableLatterMonth the limit applies from the end year on, not to earlier years. If the
    // end year is 2025 and the sheet was built in May, June to December of 2025 are disabled,
    // while 2024 has twelve enabled months.
    return !m_o.disableLatterMonth || m_selectedYear < m_endYear || month <= m_thisMonth;
}

void ChooseMonthWidget::rebuildYears()
{
    clear(m_years);
    const Theme &t = AppTheme::current();
    for (int y : listedYears()) {
        auto *b = new KitButton(QString::number(y) + S::common_year(), KitButton::Kind::Text);
        const bool sel = y == m_selectedYear;
        b->setTextPixelSize(18);
        b->setTextWeight(sel ? 700 : 400);
        b->setTextColor(sel ? t.secondary : t.bodyLarge.color);
        b->setPaddings(8, 10);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(b, &KitButton::activated, this, [this, y] { tapYear(y); });
        m_years->addWidget(b);
    }
    m_years->addStretch(1);
}

void ChooseMonthWidget::rebuildMonths()
{
    clear(m_months);
    const Theme &t = AppTheme::current();
    m_rowCount = 0;
    if (m_o.showFullYear) {
        auto *holder = new QWidget;
        auto *hl = new QHBoxLayout(holder);
        hl->setContentsMargins(24, 24, 24, 0);
        auto *b = new KitButton(S::stat_title_full_year(), KitButton::Kind::Outlined);
        b->setObjectName(QStringLiteral("fullYear"));
        // A month below 1 also occurs after a tap on another year, where it means that nothing is
        // chosen yet. The year check keeps the whole-year button unmarked in that case.
        const bool marked = m_selectedYear == m_o.year && m_selectedMonth < 1;
        b->setOutlineColor(marked ? t.secondary : t.dividerColor);
        b->setTextColor(marked ? t.secondary : t.textMain);
        b->setMinHeight(38);
        connect(b, &KitButton::activated, this, [this] { selectMonth(-1); });
        hl->addWidget(b);
        m_months->addWidget(holder);
        ++m_rowCount;
    }
    for (int k = 1; k <= 6; ++k) {
        auto *rowW = new QWidget;
        auto *rl = new QHBoxLayout(rowW);
        rl->setContentsMargins(8, 0, 8, 0);
        // The months run down two columns: the rows are 1 and 7, 2 and 8, and so on to 6 and 12.
        for (int m : {k, k + 6}) {
            auto *cell = new KitButton(QString::number(m) + S::date_month_suffix(), KitButton::Kind::Text);
            cell->setObjectName(QStringLiteral("month%1").arg(m));
            const bool chosen = m == m_selectedMonth;
            const bool enabled = isMonthEnabled(m);
            cell->setEnabled(enabled);
            cell->setTextPixelSize(16);
            cell->setTextWeight(chosen ? 700 : 400);
            cell->setTextColor(!enabled ? t.disabledColor : (chosen ? t.secondary : t.bodyLarge.color));
            cell->setPaddings(8, 12);
            cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            connect(cell, &KitButton::activated, this, [this, m] { selectMonth(m); });
            rl->addWidget(cell, 1);
        }
        m_months->addWidget(rowW);
        ++m_rowCount;
    }
    if (m_o.showRangeConfig) {
        auto *b = new KitButton(m_rangeText, KitButton::Kind::Text);
        b->setObjectName(QStringLiteral("rangeRow"));
        b->setTrailingIcon(KIcon::ChevronRight);
        b->setTextPixelSize(12);
        b->setTextColor(t.bodySmall.color);
        b->setPaddings(8, 12);
        connect(b, &KitButton::activated, this, &ChooseMonthWidget::tapRangeRow);
        m_months->addWidget(b);
        ++m_rowCount;
    }
    m_months->addStretch(1);
}

void ChooseMonthWidget::tapYear(int year)
{
    if (year == m_selectedYear)
        return;
    m_selectedYear = year;
    // Going back to the year the sheet opened with restores its month; another year starts with 0,
    // which matches no month button. Opened at May 2024, a tap on 2023 gives 0 and a tap on 2024
    // gives 5 again.
    m_selectedMonth = (year > 0 && year == m_o.year) ? m_o.month : 0;
    rebuildYears();
    rebuildMonths();
}

void ChooseMonthWidget::selectMonth(int month)
{
    m_selectedMonth = month;
    const int y = m_selectedYear;
    // The callback and the year are copied to locals because closing the overlay may take this
    // widget with it; nothing after that call touches a member.
    auto cb = m_o.onSelect;
    closeOverlayOf(this);
    if (!cb)
        return;
    // The sheet is gone by then; the timer belongs to the application, not to this view.
    QTimer::singleShot(kReportDelayMs, qApp, [cb, y, month] { cb(y, month); });
}

void ChooseMonthWidget::tapRangeRow()
{
    // Found before closing, while this view still sits in its window. The guarded pointer turns
    // null if closing deletes that widget, and the opener then receives null.
    QPointer<QWidget> context = parentWidget() ? window() : this;
    closeOverlayOf(this);
    month_hooks::openEditor(context);
}

namespace base {
ChooseMonthWidget *buildChooseMonthSheet(int year, int month, std::optional<int> endYear, bool showFullYear,
                                         std::function<void(int, int)> onSelect, bool disableLatterMonth, bool showRangeConfig)
{
    ChooseMonthWidget::Options o;
    o.year = year;
    o.month = month;
    o.endYear = endYear;
    o.showFullYear = showFullYear;
    o.onSelect = std::move(onSelect);
    o.disableLatterMonth = disableLatterMonth;
    o.showRangeConfig = showRangeConfig;
    // Made without a parent: whoever calls this must put it into a sheet or delete it.
    return new ChooseMonthWidget(o);
}
} // namespace base

MonthSlider::MonthSlider(std::function<Period()> read, std::function<void(const Period &)> write, QWidget *parent)
    : QWidget(parent)
    , m_items(buildItems(today()))
    , m_read(std::move(read))
    , m_write(std::move(write))
{
    setFixedHeight(48);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    m_strip = new QWidget;
    m_strip->setObjectName(QStringLiteral("kitScrollBody"));
    new QHBoxLayout(m_strip);
    m_strip->layout()->setContentsMargins(0, 6, 12, 6);
    area->setWidget(m_strip);
    area->viewport()->setAutoFillBackground(false);
    l->addWidget(area);
    auto *chips = static_cast<QHBoxLayout *>(m_strip->layout());
    // Chips are added in the order of m_items, so one index serves both lists; refresh and tapItem
    // depend on that.
    for (int i = 0; i < m_items.size(); ++i) {
        const Period &p = m_items[i];
        const QString label = p.month < 1 ? QString::number(p.year) + S::date_year_suffix()
                                          : QStringLiteral(" %1%2 ").arg(p.month).arg(S::date_month_suffix());
        auto *chip = new KitButton(label, KitButton::Kind::Filled);
        chip->setTextPixelSize(14);
        chip->setRadius(16);
        chip->setPaddings(12, 6);
        connect(chip, &KitButton::activated, this, [this, i] { tapItem(i); });
        chips->addSpacing(12);
        chips->addWidget(chip);
        m_chips << chip;
    }
    chips->addStretch(1);
    // The chips are handed their colours: they are marked again when the theme changes.
    AppTheme::follow(this, [this](const Theme &) { refresh(); });
}

QList<MonthSlider::Period> MonthSlider::buildItems(const QDate &day)
{
    QList<Period> out;
    // Twelve years, with the current one stopping at the current month. For a day in March 2024
    // the years are 2024 to 2013: 4 entries for 2024 and 13 for each of the other 11, so 147 in
    // total.
    for (int y = day.year(); y > day.year() - 12; --y) {
        out.append({y, -1});
        for (int m = (y == day.year() ? day.month() : 12); m >= 1; --m)
            out.append({y, m});
    }
    return out;
}

void MonthSlider::refresh()
{
    const Theme &t = AppTheme::current();
    // Without a reader the period is {-1, -1}, which equals no item, so no chip is marked.
    const Period current = m_read ? m_read() : Period{};
    for (int i = 0; i < m_chips.size(); ++i) {
        KitButton *chip = m_chips[i];
        const bool sel = current == m_items[i];
        chip->setFill(sel ? t.secondary : t.canvasColor);
        chip->setTextColor(sel ? QColor(Qt::white) : t.textMain);
        chip->setTextWeight(sel ? 700 : 400);
    }
}

void MonthSlider::tapItem(int index)
{
    const Period p = m_items.value(index);
    // A tap on the period already held writes nothing. Without a reader there is nothing to
    // compare with, and the tap is written.
    if (!(m_read && m_read() == p) && m_write)
        m_write(p);
    // Reads the holder again, so the mark shows what it accepted rather than what was tapped.
    refresh();
}
