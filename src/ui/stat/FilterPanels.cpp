/*
 * Provides the pill-shaped chip and the drop-down panels in which a date range or further bill
 * filters are chosen. A common base owns the frame, the slide animation and the content widget,
 * and each panel fills that content in buildContent(). Chips are drawn from the filter at the
 * moment of building, so a choice updates the filter and calls rebuild() to show the new
 * selection. Preset ranges are reported to the owner at once, whereas custom dates and the amount,
 * type and book filters wait for their confirm chip.
 */
#include "ui/stat/FilterPanels.h"

#include "book/BookManager.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "core/functions.h"
#include "texts/S.h"
#include "ui/base/textformatter/MoneyValidator.h"
#include "ui/bill/ChooseBookSheet.h"
#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitAnimations.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/date_utils.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

// Lays the widgets out on one line and takes them over as children of the row; the closing stretch
// keeps them together on the left.
QWidget *wrapRow(const QList<QWidget *> &items, QWidget *parent, int spacing = 12)
{
    auto *row = new QWidget(parent);
    auto *flow = new QHBoxLayout(row);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(spacing);
    for (QWidget *w : items)
        flow->addWidget(w);
    flow->addStretch(1);
    return row;
}

// The current year and the one before it: in 2025 this reads "2024-2025".
QString last2YearLabel()
{
    const int y = date_utils::fromSec(kclock::nowSec()).date().year();
    return QString::number(y - 1) + QLatin1Char('-') + QString::number(y);
}

// A custom range counts as "custom" unless it is the last-two-years choice.
bool isCustom(const DateFilter &f) { return (f.start || f.end) && !f.isLast2Year(); }

} // namespace

// ---- chip ----

FilterDatePeriodButton::FilterDatePeriodButton(const QString &label, bool selected, std::function<void()> onTap,
                                               const QColor &unselectedColor, QWidget *parent)
    : QAbstractButton(parent)
    , m_selected(selected)
    , m_unselected(unselectedColor)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    // The callback is held by the chip, so it lives as long as the chip does. It may be empty,
    // which customRow() uses to connect a handler of its own.
    connect(this, &QAbstractButton::clicked, this, [onTap] {
        if (onTap)
            onTap();
    });
}

// Measured in the bold font even when the chip is drawn in the lighter one, so selecting it does
// not change its width. A text 40 pixels wide gives a chip of 68 by 32.
QSize FilterDatePeriodButton::sizeHint() const
{
    const QFontMetrics fm(pixelFont(13, 700));
    return {fm.horizontalAdvance(text()) + 28, 32};
}

void FilterDatePeriodButton::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the smoothed edge inside the widget. At a height of 32 the shape
    // is 31 high with a radius of 15.5, which makes both ends full half circles.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(m_selected ? QColor(swatch::shade(500).red(), swatch::shade(500).green(), swatch::shade(500).blue(), 30)
                          : t.chipBackground);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setFont(pixelFont(13, m_selected ? 700 : 0));
    // Selection wins over the caller's colour; an invalid colour, the default-constructed one,
    // means the theme's main text colour.
    p.setPen(m_selected ? swatch::shade(500) : (m_unselected.isValid() ? m_unselected : t.textMain));
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- frame ----

BaseFilterPanel::BaseFilterPanel(bool animated, QWidget *parent)
    : QWidget(parent)
    , m_animated(animated)
{
    // The content is not built here, because it comes from the derived panel, whose members do not
    // exist yet while the base is constructed. An animated panel starts hidden and waits for
    // setOpen().
    setAttribute(Qt::WA_StyledBackground, false);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(16, 12, 16, 16);
    l->setSpacing(10);
    if (animated)
        hide();
}

// Covers a panel that is shown without setOpen(); content that was already built is kept.
void BaseFilterPanel::showEvent(QShowEvent *)
{
    if (!m_content)
        rebuild();
}

// Replaces the whole content with one drawn from the current filter. Widgets of the old content
// must not be kept across this call, and any text they hold has to be stored in the panel first.
void BaseFilterPanel::rebuild()
{
    auto *l = static_cast<QVBoxLayout *>(layout());
    if (m_content) {
        l->removeWidget(m_content);
        // Deletion is deferred because rebuild() is often called from the click of a chip inside
        // this content, and that chip is still handling its signal.
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *cl = new QVBoxLayout(m_content);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(10);
    // The derived panel creates its widgets with the panel as parent; adding them to this layout
    // moves them under m_content, so they go away with it at the next rebuild.
    buildContent(cl);
    l->addWidget(m_content);
    adjustSize();
    // The panel spans its parent's width and takes just the height its new content asks for.
    if (parentWidget())
        resize(parentWidget()->width(), sizeHint().height());
}

// Opens or closes the panel. m_open holds the state aimed at and changes at once, before the slide
// has finished.
void BaseFilterPanel::setOpen(bool open)
{
    if (!m_animated) {
        m_open = open;
        // Built now, so a sheet that holds the panel measures its content.
        if (!m_content)
            rebuild();
        show();
        return;
    }
    // Repeating the current state neither restarts the slide nor emits the signal again.
    if (open == m_open)
        return;
    m_open = open;
    if (!m_content)
        rebuild();
    // The size must be settled before the height is read below, because that height is the
    // distance of the slide.
    if (parentWidget())
        resize(parentWidget()->width(), sizeHint().height());
    // Emitted as the movement begins, so listeners must not take it to mean that the panel has
    // arrived.
    emit openChanged(open);
    const int h = height();
    // A slide still under way is halted before new end points are set, which lets a close
    // interrupt an opening and the reverse.
    if (m_anim)
        m_anim->stop();
    // With animations off the panel goes straight to its place and is shown or hidden in the same
    // call.
    if (!kit_anim::enabled()) {
        move(0, 0);
        setVisible(open);
        return;
    }
    // Made on first use and kept. The finished handler reads m_open when it runs, so one
    // connection serves both directions and hides the panel only after a close.
    if (!m_anim) {
        m_anim = new QVariantAnimation(this);
        m_anim->setDuration(250);
        m_anim->setEasingCurve(QEasingCurve::InOutCubic);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { move(0, v.toInt()); });
        connect(m_anim, &QVariantAnimation::finished, this, [this] {
            if (!m_open)
                hide();
        });
    }
    show();
    raise();
    // Opening slides from just above the parent to 0; closing leaves from the present position.
    // With a height of 300, a panel caught at -120 closes from -120 to -300.
    m_anim->setStartValue(open ? -h : y());
    m_anim->setEndValue(open ? 0 : -h);
    m_anim->start();
}

void BaseFilterPanel::paintEvent(QPaintEvent *)
{
    // Shown plainly, the panel sits in a sheet whose own card (rounded top) is its card.
    if (!m_animated)
        return;
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves 3 pixels on the right and 6 at the bottom free for the shadow, whose furthest copy is
    // shifted by 1.5 and 4.8 and so still fits within the widget.
    const QRectF r = QRectF(rect()).adjusted(0, 0, -3, -6);
    // Four faint copies, each a little lower, overlap into a soft edge that is darkest next to the
    // card. They are drawn first so that the card covers their middle.
    for (int i = 1; i <= 4; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 6));
        p.drawPath(base::roundedPath(r.translated(1.5, i * 1.2), base::buildRoundCorner(false, true)));
    }
    p.setBrush(t.cardColor);
    p.drawPath(base::roundedPath(r, base::buildRoundCorner(false, true)));
}

QWidget *BaseFilterPanel::title(const QString &text)
{
    return new StyledLabel(text, [](const Theme &t) { return t.bodyMedium.withWeight(700); }, this);
}

// Builds the start and end chips, with the confirm chip if asked for. It does not touch the
// filter: a picked date goes to onPick, and the panel decides what to do with it.
QWidget *BaseFilterPanel::customRow(const DateFilter &filter, bool customSelected, bool confirmShown,
                                    std::function<void(bool, const QDateTime &)> onPick,
                                    std::function<void()> onConfirm)
{
    const Theme &t = AppTheme::current();
    auto chip = [&](bool isStart) {
        const std::optional<QDateTime> &d = isStart ? filter.start : filter.end;
        // A date appears only for a custom range. The last-two-years choice may hold dates as
        // well, but its chips keep the placeholder texts.
        const bool set = customSelected && d;
        const QString label = set ? date_utils::format2Date(*d)
                                  : (isStart ? S::common_start_date() : S::common_end_date());
        auto *b = new FilterDatePeriodButton(label, set, {}, t.hintColor, this);
        b->setObjectName(isStart ? QStringLiteral("startChip") : QStringLiteral("endChip"));
        // Copied, together with onPick, because the handlers run long after this call has returned
        // and the filter may have changed by then. The stored date goes to the picker even when
        // the chip shows its placeholder.
        const std::optional<QDateTime> initial = d;
        // The picker may answer after the panel is gone, so its callback tests this pointer before
        // passing the date on.
        QPointer<QWidget> self(this);
        connect(b, &QAbstractButton::clicked, this, [self, isStart, initial, onPick] {
            date_utils::showCupertinoDatePicker(self, initial, [self, isStart, onPick](const QDateTime &picked) {
                if (self)
                    onPick(isStart, picked);
            });
        });
        return b;
    };
    auto *dash = new StyledLabel(QStringLiteral("-"), roles::bodyMedium, this);
    QList<QWidget *> items{chip(true), dash, chip(false)};
    if (confirmShown) {
        auto *ok = new FilterDatePeriodButton(S::common_confirm(), true, onConfirm, {}, this);
        ok->setObjectName(QStringLiteral("customConfirm"));
        items << ok;
    }
    return wrapRow(items, this, 8);
}

// ---- date panel ----

DateFilterPanel::DateFilterPanel(std::function<void(const DateFilter &)> onChanged, const DateFilter *initialFilter,
                                 bool animated, QWidget *parent)
    : BaseFilterPanel(animated, parent)
    , m_onChanged(std::move(onChanged))
{
    // Without an initial filter m_hasFilter stays false and no chip is marked, which keeps
    // "nothing chosen yet" apart from the all-dates choice.
    if (initialFilter) {
        m_filter.copy(initialFilter, false);
        if (initialFilter->isAll())
            m_filter.setTimeRangeFilter(std::nullopt, std::nullopt, false);
        m_hasFilter = true;
    }
}

// Applies a preset chip: the filter is changed first, the owner is told next, and the chips are
// redrawn last so that the new selection shows.
void DateFilterPanel::choose(const std::function<void(DateFilter &)> &set)
{
    set(m_filter);
    m_hasFilter = true;
    if (m_onChanged)
        m_onChanged(m_filter);
    rebuild();
}

// Takes one end of a custom range. The owner is not told here, since the range may still lack its
// other end; that happens with the confirm chip.
void DateFilterPanel::pickDate(bool isStart, const QDateTime &date)
{
    // With nothing chosen yet, the filter is first given the current month, so the tests below
    // work on a filter that has been set.
    if (!m_hasFilter) {
        m_filter.setMonthFilter(date_utils::fromSec(kclock::nowSec()).date().year(), date_utils::fromSec(kclock::nowSec()).date().month(), false);
        m_hasFilter = true;
    }
    // Leaving the last-two-years choice drops both of its ends, so the range begins with just the
    // picked date.
    if (m_filter.isLast2Year()) {
        if (isStart)
            m_filter.setTimeRangeFilter(date, std::nullopt, false);
        else
            m_filter.setTimeRangeFilter(std::nullopt, date, false);
    } else {
        // The other end is read before the filter is overwritten, and is kept only if it was part
        // of a custom range. With a start of 1 March chosen and 31 March picked as the end, both
        // are set and the confirm chip appears.
        const std::optional<QDateTime> start = isCustom(m_filter) ? m_filter.start : std::nullopt;
        const std::optional<QDateTime> end = isCustom(m_filter) ? m_filter.end : std::nullopt;
        m_filter.setTimeRangeFilter(isStart ? std::optional<QDateTime>(date) : start,
                                    isStart ? end : std::optional<QDateTime>(date), false);
    }
    rebuild();
}

// Every selection test also asks for m_hasFilter, so the state of an untouched filter cannot mark
// a chip.
void DateFilterPanel::buildContent(QVBoxLayout *into)
{
    const QDate today = date_utils::fromSec(kclock::nowSec()).date();
    // Calendar arithmetic crosses the year by itself: from 31 January 2025 this gives 31 December
    // 2024, which is why both its year and its month are compared and set below.
    const QDate lastMonth = today.addMonths(-1);
    const bool has = m_hasFilter;
    const DateFilter &f = m_filter;
    // Each chip carries the change it makes to the filter and passes it to choose(), so the
    // presets differ only in that small function.
    auto chip = [this](const QString &label, bool selected, std::function<void(DateFilter &)> set) {
        return new FilterDatePeriodButton(label, selected, [this, set] { choose(set); }, {}, this);
    };
    into->addWidget(title(S::bill_time()));
    QList<QWidget *> row1{
        chip(S::date_filter_this_month(), has && f.isThisMonth(),
             [today](DateFilter &d) { d.setMonthFilter(today.year(), today.month(), false); }),
        chip(S::date_filter_last_month(), has && f.year == lastMonth.year() && f.month == lastMonth.month(),
             [lastMonth](DateFilter &d) { d.setMonthFilter(lastMonth.year(), lastMonth.month(), false); }),
        chip(S::date_filter_this_year(), has && f.isThisYear(),
             [today](DateFilter &d) { d.setYearFilter(today.year(), false); })};
    QList<QWidget *> row2{
        chip(S::date_filter_last_year(), has && f.isLastYear(),
             [today](DateFilter &d) { d.setYearFilter(today.year() - 1, false); }),
        chip(last2YearLabel(), has && f.isLast2Year(),
             [](DateFilter &d) {
                 // The year and month are emptied before the conversion, so the filter does not
                 // hold a calendar period beside the two-year range.
                 d.year = -1;
                 d.month = -1;
                 d.convertLast2Year();
             }),
        chip(S::all(), has && f.isAll(), [](DateFilter &d) {
            d.year = -1;
            d.month = -1;
            d.setTimeRangeFilter(std::nullopt, std::nullopt, false);
        })};
    into->addWidget(wrapRow(row1, this));
    into->addWidget(wrapRow(row2, this));
    into->addWidget(title(S::date_title_custom()));
    // One end is enough to count as custom, so its date shows at once, while the confirm chip
    // needs both ends.
    const bool custom = has && isCustom(f);
    into->addWidget(customRow(
        f, custom, custom && f.start && f.end, [this](bool isStart, const QDateTime &d) { pickDate(isStart, d); },
        [this] {
            if (m_onChanged)
                m_onChanged(m_filter);
        }));
}

// ---- category date panel ----

CategoryDateFilterPanel::CategoryDateFilterPanel(std::function<void(const DateFilter &)> onChanged,
                                                 const DateFilter &initialFilter, bool animated, QWidget *parent)
    : BaseFilterPanel(animated, parent)
    , m_onChanged(std::move(onChanged))
{
    setFilter(initialFilter);
}

// Empties every part of the old filter before copying, so an earlier year, month or range cannot
// linger. Redraws only while visible; in the constructor it merely stores the filter, as no
// content exists yet.
void CategoryDateFilterPanel::setFilter(const DateFilter &f)
{
    m_filter.year = -1;
    m_filter.month = -1;
    m_filter.setTimeRangeFilter(std::nullopt, std::nullopt, false);
    m_filter.copy(&f, false);
    if (isVisible())
        rebuild();
}

// Sets one end and keeps the other if the range was already custom; the ends are read before the
// filter is changed. A year or month choice is dropped, and the owner hears nothing until the
// range is confirmed.
void CategoryDateFilterPanel::pickDate(bool isStart, const QDateTime &date)
{
    const std::optional<QDateTime> start = isCustom(m_filter) ? m_filter.start : std::nullopt;
    const std::optional<QDateTime> end = isCustom(m_filter) ? m_filter.end : std::nullopt;
    m_filter.year = -1;
    m_filter.month = -1;
    m_filter.setTimeRangeFilter(isStart ? std::optional<QDateTime>(date) : start,
                                isStart ? end : std::optional<QDateTime>(date), false);
    rebuild();
}

// Offers only the last two years, all dates and a custom range; there are no chips for single
// months or years.
void CategoryDateFilterPanel::buildContent(QVBoxLayout *into)
{
    into->addWidget(title(S::bill_time()));
    // Both presets share this path: clear the calendar period, set the range, tell the owner, then
    // redraw. Each chip keeps its own copy of the function, which holds nothing but the panel
    // pointer.
    auto pick = [this](bool last2) {
        m_filter.year = -1;
        m_filter.month = -1;
        if (last2)
            m_filter.convertLast2Year();
        else
            m_filter.setTimeRangeFilter(std::nullopt, std::nullopt, false);
        if (m_onChanged)
            m_onChanged(m_filter);
        rebuild();
    };
    into->addWidget(wrapRow({new FilterDatePeriodButton(last2YearLabel(), m_filter.isLast2Year(), [pick] { pick(true); },
                                                        {}, this),
                             new FilterDatePeriodButton(S::all(), m_filter.isAll(), [pick] { pick(false); }, {}, this)},
                            this));
    into->addWidget(title(S::date_title_custom()));
    // Picking the first date redraws the panel with that date in its chip; only when the second
    // one is there does the confirm chip appear and make a report possible.
    const bool custom = isCustom(m_filter);
    into->addWidget(customRow(
        m_filter, custom, custom && m_filter.start && m_filter.end,
        [this](bool isStart, const QDateTime &d) { pickDate(isStart, d); },
        [this] {
            if (m_onChanged)
                m_onChanged(m_filter);
        }));
}

// ---- more panel ----

MoreFilterPanel::MoreFilterPanel(Confirm onConfirm, bool animated, QWidget *parent)
    : BaseFilterPanel(animated, parent)
    , m_onConfirm(std::move(onConfirm))
{
    // Starts with the value of the "all" chip, -1, and with the current book, so confirming an
    // untouched panel passes those on.
    m_types.add(-1);
    m_books.addBook(BookManager::instance().currentBook);
}

// Keeps the text as typed, so a rebuild can refill the field exactly, and parses a trimmed copy.
// Blank text gives -1, meaning no lower bound, which differs from a typed 0.
void MoreFilterPanel::setMinText(const QString &text)
{
    m_minText = text;
    const QString tt = text.trimmed();
    m_money.min = tt.isEmpty() ? -1 : functions::string2Double(tt);
    showClearIfNeeded();
}

// A minimum of 0 counts as a bound but a maximum has to be above 0. The button does not exist
// before the first build, hence the null test.
void MoreFilterPanel::showClearIfNeeded()
{
    if (m_clear)
        m_clear->setVisible(m_money.min >= 0 || m_money.max > 0);
}

// The counterpart for the upper bound: blank text again gives -1.
void MoreFilterPanel::setMaxText(const QString &text)
{
    m_maxText = text;
    const QString tt = text.trimmed();
    m_money.max = tt.isEmpty() ? -1 : functions::string2Double(tt);
    showClearIfNeeded();
}

void MoreFilterPanel::buildContent(QVBoxLayout *into)
{
    const Theme &t = AppTheme::current();
    into->addWidget(new OptionGroup(S::search_money_title(), nullptr, this));
    auto field = [&](const QString &hint, const QString &text, bool isMin) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(isMin ? QStringLiteral("minMoney") : QStringLiteral("maxMoney"));
        e->setPlaceholderText(hint);
        e->setFixedWidth(100);
        e->setMaximumHeight(30);
        e->setAlignment(Qt::AlignCenter);
        e->setFrame(false);
        e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // A bound has no sign; letters or a "-" would be read as some other bound.
        auto *validator = new MoneyValidator(2, 12, e);
        validator->setUnsigned(true);
        e->setValidator(validator);
        e->setStyleSheet(QStringLiteral("color:%1;font-size:14px;background:transparent;").arg(swatch::shade(500).name()));
        // textEdited fires for the user's typing only, so filling the field from code does not
        // come back here. The handler leaves the widgets alone, which keeps the caret in place.
        connect(e, &QLineEdit::textEdited, this, [this, isMin](const QString &s) {
            if (isMin)
                setMinText(s);
            else
                setMaxText(s);
        });
        return e;
    };
    QList<QWidget *> moneyRow{field(S::search_money_min(), m_minText, true), new QLabel(QStringLiteral("-"), this),
                              field(S::search_money_max(), m_maxText, false)};
    // Always built, shown only while a bound is set: typing shows it without rebuilding the
    // fields (which would take the caret away).
    auto *clear = new FilterDatePeriodButton(QStringLiteral("×"), false, [this] {
        // Texts and numbers are cleared together, as they are stored separately; the rebuild then
        // creates the fields empty and the button hidden.
        m_minText.clear();
        m_maxText.clear();
        m_money.clear();
        rebuild();
    }, t.hintColor, this);
    clear->setObjectName(QStringLiteral("clearMoney"));
    // Points into the current content, so it has to be set anew at every build, before
    // showClearIfNeeded() is called below.
    m_clear = clear;
    moneyRow << clear;
    into->addWidget(wrapRow(moneyRow, this, 8));
    showClearIfNeeded();
    into->addWidget(new OptionGroup(S::export_bill_type(), nullptr, this));
    // The number beside each label is what goes into m_types; the order decides the row, the first
    // three above and the rest below.
    const QList<QPair<QString, qint64>> types{{S::all(), -1},   {S::spend(), 0},   {S::income(), 1},
                                              {S::tranfser(), 2}, {S::baoxiao(), 5}, {S::refund_title(), 20}};
    QList<QWidget *> row1, row2;
    for (int i = 0; i < types.size(); ++i) {
        const qint64 type = types[i].second;
        auto *b = new FilterDatePeriodButton(types[i].first, m_types.contains(type), [this, type] {
            // How a new type combines with those already chosen is left to m_types, and the
            // rebuild then asks it again which chips are marked.
            m_types.add(type);
            rebuild();
        }, {}, this);
        (i < 3 ? row1 : row2) << b;
    }
    into->addWidget(wrapRow(row1, this));
    into->addWidget(wrapRow(row2, this));
    // Only the first book is named; the row stays blank if there is none or if it has no name.
    const QString bookName = m_books.books.isEmpty() ? QString() : m_books.books.first().name.value_or(QString());
    OptionItem::Options bookOptions;
    bookOptions.title = S::title_choose_book();
    bookOptions.trailingText = bookName;
    bookOptions.lastInGroup = true;
    bookOptions.onTap = [this] {
        // Remembers which book was selected when the sheet opened, with -1 for none. Picking the
        // same one again then changes nothing and saves a rebuild.
        const qint64 marked = m_books.books.isEmpty() ? -1 : m_books.books.first().bookid.value_or(-1);
        // The sheet can outlive the panel, so its answer is dropped if the panel has gone.
        QPointer<MoreFilterPanel> self(this);
        choose_book_sheet::show(
            this,
            [self, marked](const Book &b) {
                if (!self || b.bookid.value_or(-1) == marked)
                    return;
                self->m_books.singleSelect(b);
                self->rebuild();
            },
            S::title_choose_book(), -1,
            m_books.books.isEmpty() ? std::nullopt : m_books.books.first().bookid);
    };
    auto *bookRow = new OptionItem(bookOptions, this);
    into->addWidget(bookRow);
    // The one place where the three filters leave the panel, handed over together; until then
    // edits stay inside it.
    auto *ok = new FilterDatePeriodButton(S::common_confirm(), true, [this] {
        if (m_onConfirm)
            m_onConfirm(m_money, m_types, m_books);
    }, {}, this);
    ok->setObjectName(QStringLiteral("moreConfirm"));
    auto *okRow = new QWidget(this);
    auto *ol = new QHBoxLayout(okRow);
    ol->setContentsMargins(0, 0, 0, 0);
    ol->addStretch(1);
    ol->addWidget(ok);
    into->addWidget(okRow);
}
