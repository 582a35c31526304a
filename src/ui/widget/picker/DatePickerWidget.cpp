/*
 * Lets the user pick a day and, if wanted, a time, on a calendar page and a time-wheel page
 * stacked in one place. m_selected is the single source of truth: clicks, arrow keys, quick chips
 * and the wheel write to it, raising it to the first allowed moment when it falls earlier, and
 * rebuild loads the visible page from it. Choosing a day confirms at once, or switches pages when
 * a time is wanted too. The callbacks are looked up when they are needed, which lets showInSheet
 * install its own after construction.
 */
#include "ui/widget/picker/DatePickerWidget.h"

#include "utils/Clock.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/base/Overlay.h"
#include "ui/common/Icons.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/picker/TimeWheel.h"
#include "ui/widget/picker/WheelColumn.h"
#include "ui/widget/sheet/ListSheet.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The month grid in the kit's look: round accent mark on the selected day, accent text for today,
// chevrons for the month arrows.
class KitCalendar : public QCalendarWidget {
public:
    explicit KitCalendar(QWidget *parent)
        : QCalendarWidget(parent)
    {
        // The grid's fill, the week day names and the month arrows are handed theme colours:
        // they are set again when the theme changes.
        AppTheme::follow(this, [this](const Theme &t) { applyTheme(t); });
    }

private:
    void applyTheme(const Theme &t)
    {
        // The grid takes its background from the palette, while the day names take theirs from
        // text formats, so both must be given the card colour.
        QPalette pal = palette();
        pal.setColor(QPalette::AlternateBase, t.cardColor);
        pal.setColor(QPalette::Base, t.cardColor);
        setPalette(pal);
        QTextCharFormat weekend;
        weekend.setForeground(t.hintColor);
        weekend.setBackground(t.cardColor);
        setWeekdayTextFormat(Qt::Saturday, weekend);
        setWeekdayTextFormat(Qt::Sunday, weekend);
        QTextCharFormat head;
        head.setForeground(t.hintColor);
        head.setBackground(t.cardColor);
        setHeaderTextFormat(head);
        for (const char *name : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"}) {
            // The arrows are Qt's own child buttons, reachable by object name alone. If a name is
            // not found, that button keeps its default icon.
            if (auto *b = findChild<QToolButton *>(QLatin1String(name))) {
                // The pixmap is sized in device pixels and then given the ratio, so the painting
                // below works in 20x20 logical units and stays sharp on a dense screen.
                QPixmap pm(QSize(20, 20) * devicePixelRatioF());
                pm.setDevicePixelRatio(devicePixelRatioF());
                pm.fill(Qt::transparent);
                QPainter p(&pm);
                icons::paint(p, QRectF(0, 0, 20, 20), qstrcmp(name, "qt_calendar_prevmonth") == 0 ? KIcon::ChevronLeft : KIcon::ChevronRight,
                             t.textMain);
                // Painting has to end before the pixmap is copied into the icon.
                p.end();
                b->setIcon(QIcon(pm));
            }
        }
    }

protected:
    void paintCell(QPainter *p, const QRect &rect, QDate date) const override
    {
        const Theme &t = AppTheme::current();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->fillRect(rect, t.cardColor);
        // The colours have an order of precedence: the selected day in range wins, then days out
        // of range or of a neighbouring month are greyed, then today gets the accent. Today seen
        // from a neighbouring month's page is therefore grey, though still semi-bold.
        const bool inMonth = date.month() == monthShown();
        const bool enabled = date >= minimumDate() && date <= maximumDate();
        const bool selected = date == selectedDate();
        const bool today = date == QDateTime::fromMSecsSinceEpoch(kclock::nowMs()).date();
        // Leaves about 3 pixels around the circle on the shorter side. A 40x36 cell at the origin
        // has its integer centre at (19, 17), so the circle is 30 wide and starts at (4.5, 2.5);
        // the half pixel makes up for the rounding of QRect::center.
        const qreal d = qMin(rect.width(), rect.height()) - 6;
        const QRectF circle(rect.center().x() - d / 2.0 + 0.5, rect.center().y() - d / 2.0 + 0.5, d, d);
        QColor fg = t.textMain;
        if (selected && enabled) {
            p->setPen(Qt::NoPen);
            p->setBrush(t.secondary);
            p->drawEllipse(circle);
            fg = t.dark ? QColor(Qt::black) : QColor(Qt::white);
        } else if (!enabled || !inMonth) {
            fg = t.disabledColor;
        } else if (today) {
            fg = t.secondary;
        }
        QFont f = font();
        f.setPixelSize(15);
        f.setWeight(selected || today ? QFont::DemiBold : QFont::Normal);
        p->setFont(f);
        p->setPen(fg);
        p->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
        p->restore();
    }
};

QDateTime nowLocal() { return QDateTime::fromMSecsSinceEpoch(kclock::nowMs()); }

// A day and a time of day as a local moment. On the day the clocks go forward a wall-clock time
// inside the jump (02:30 in much of Europe) names no moment, and Qt answers with an invalid one
// that sorts before every date. Read such a time with the offset in force before the jump, as
// clocks do (02:30 is then 03:30), and never leave the chosen day.
QDateTime at(const QDate &d, int h, int m)
{
    const QTime wanted(h, m);
    QDateTime dt(d, wanted, Qt::LocalTime);
    if (dt.isValid())
        return dt;
    // The wall time is first read as if it were UTC, and the offset is taken one day earlier,
    // ahead of the jump. In central Europe that offset is +1 hour: 02:30 less one hour is 01:30
    // UTC, which the new +2 offset shows as 03:30.
    const QDateTime wall(d, wanted, Qt::UTC);
    const int offsetBefore = wall.addDays(-1).toLocalTime().offsetFromUtc();
    dt = QDateTime::fromSecsSinceEpoch(wall.toSecsSinceEpoch() - offsetBefore);
    if (dt.isValid() && dt.date() == d)
        return dt;
    // A jump across the end of the day: the nearest existing minute of that day.
    for (QTime t = wanted.addSecs(60); t > wanted; t = t.addSecs(60)) {
        // addSecs wraps at midnight, and that ends the loop: from 23:30 it tries 23:31 to 23:59,
        // then gets 00:00, which is no longer later than wanted.
        dt = QDateTime(d, t, Qt::LocalTime);
        if (dt.isValid())
            return dt;
    }
    // The same search backwards, ended by the wrap from 00:00 to 23:59.
    for (QTime t = wanted.addSecs(-60); t < wanted; t = t.addSecs(-60)) {
        dt = QDateTime(d, t, Qt::LocalTime);
        if (dt.isValid())
            return dt;
    }
    return QDateTime(d, QTime(0, 0), Qt::LocalTime);
}

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
} // namespace

DatePickerWidget::DatePickerWidget(const Options &o, QWidget *parent)
    : QWidget(parent)
    , m_o(o)
{
    const QDateTime now = nowLocal();
    m_selected = o.initialDate.value_or(now);
    // Without limits the range runs from the start of 2000 to the last day of next year. The
    // calendar takes just the dates of both limits; the time of the first one is enforced on
    // m_selected instead.
    m_first = o.firstDate.value_or(QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime));
    m_last = o.lastDate.value_or(QDateTime(QDate(now.date().year() + 1, 12, 31), QTime(0, 0), Qt::LocalTime));
    if (m_selected < m_first)
        m_selected = m_first;

    const Theme &t = AppTheme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 4, 8, 0);
    col->setSpacing(0);

    auto *header = new QHBoxLayout;
    // The header reads the same in every language.
    auto *cancel = new KitButton(QStringLiteral("取消"), KitButton::Kind::Text, this);
    cancel->setObjectName(QStringLiteral("pickerCancel"));
    cancel->setTextPixelSize(14);
    AppTheme::follow(cancel, [cancel](const Theme &th) { cancel->setTextColor(th.hintColor); });
    // Looks the callback up at tap time rather than copying it now, so that setCallbacks still
    // works after construction.
    connect(cancel, &KitButton::activated, this, [this] {
        if (m_o.onCancel)
            m_o.onCancel();
    });
    m_middle = new StyledLabel(QString(), [](const Theme &th) { return th.bodySmall.withSize(14); }, this);
    m_middle->setAlignment(Qt::AlignCenter);
    auto *ok = new KitButton(QStringLiteral("确定"), KitButton::Kind::Text, this);
    ok->setObjectName(QStringLiteral("pickerConfirm"));
    ok->setTextPixelSize(14);
    ok->setTextWeight(700);
    ok->setTextColor(t.secondary);
    connect(ok, &KitButton::activated, this, &DatePickerWidget::confirm);
    header->addWidget(cancel);
    header->addWidget(m_middle, 1);
    header->addWidget(ok);
    col->addLayout(header);

    auto *stackHost = new QWidget(this);
    m_stack = new QStackedLayout(stackHost);
    m_calendar = new KitCalendar(stackHost);
    m_calendar->setObjectName(QStringLiteral("pickerCalendar"));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    m_calendar->setGridVisible(false);
    m_calendar->setMinimumDate(m_first.date());
    m_calendar->setMaximumDate(m_last.date());
    // clicked is needed beside selectionChanged: it also comes for the day that is already
    // selected, which has to move the picker on as well.
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &d) { chooseDay(d); });
    // The arrow keys move the calendar's selection: the picker's day follows it, so "确定" takes
    // the day on screen.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] { followCalendar(); });
    if (auto *view = m_calendar->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"))) {
        // Tab leaves the grid for the picker's buttons instead of walking its cells.
        view->setTabKeyNavigation(false);
        // Enter on the grid confirms as "确定" does. Read from the key itself: the calendar's
        // activated() also follows a plain click under styles that activate on one click, and
        // that click has chosen the day already.
        view->installEventFilter(this);
    }
    m_stack->addWidget(m_calendar);

    auto *wheel = new TimeWheel(m_selected.time(), stackHost);
    m_timePage = wheel;
    // The columns belong to the wheel. They are kept so that rebuild and setTimeOfDay can set
    // values and floors on them directly.
    m_hour = wheel->hourColumn();
    m_minute = wheel->minuteColumn();
    connect(wheel, &TimeWheel::timeChanged, this, [this](int h, int m) { setTimeOfDay(h, m); });
    m_stack->addWidget(m_timePage);
    col->addWidget(stackHost, 1);

    if (m_o.showQuickItems) {
        m_quickRow = new QWidget(this);
        m_quickLayout = new QHBoxLayout(m_quickRow);
        m_quickLayout->setContentsMargins(8, 8, 8, 48);
        col->addWidget(m_quickRow);
    }
    // Must come last: it fills the pages, the middle label and the quick row created above.
    rebuild();
}

// The selected state is fixed when the chip is made; the theme callback changes the colours but
// not the state. A change of day therefore needs new chips, which rebuildQuickItems makes.
QWidget *DatePickerWidget::quickItem(const QString &name, const QString &text, bool selected, std::function<void()> onTap)
{
    auto *chip = new KitButton(text, KitButton::Kind::Filled, m_quickRow);
    chip->setObjectName(name);
    chip->setRadius(16);
    chip->setPaddings(14, 6);
    chip->setTextPixelSize(14);
    AppTheme::follow(chip, [chip, selected](const Theme &t) {
        QColor sel = t.secondary;
        sel.setAlphaF(0.2);
        chip->setFill(selected ? sel : t.canvasColor);
        chip->setTextColor(selected ? t.secondary : t.textMain);
    });
    chip->setTextWeight(selected ? 700 : 400);
    chip->setProperty("selectedItem", selected);
    connect(chip, &KitButton::activated, this, [onTap] { onTap(); });
    return chip;
}

void DatePickerWidget::rebuildQuickItems()
{
    if (!m_quickLayout)
        return;
    while (QLayoutItem *it = m_quickLayout->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            // a chip may be the one being tapped: retire it, delete it later
            w->hide();
            // Until the deletion happens, the old chip and its replacement exist side by side;
            // without a name the old one can't be found in place of the new one.
            w->setObjectName(QString());
            w->deleteLater();
        }
        delete it;
    }
    const bool small = Responsive::isSmallPhone(this);
    const QDateTime now = nowLocal();
    // Calendar days back, also across a clock change.
    const QDateTime d1 = now.addDays(-1);
    const QDateTime d2 = now.addDays(-2);
    auto sameDay = [this](const QDateTime &x) { return x.date() == m_selected.date(); };
    m_quickLayout->addStretch(1);
    m_quickLayout->addWidget(quickItem(QStringLiteral("quickToday"), small ? S::date_today_short() : S::date_today(),
                                       sameDay(now), [this, now] { chooseDay(now.date()); }));
    // Compares moments, not dates: d1 is this time yesterday. With a first moment of yesterday
    // 00:00 the chip is shown at 10:00 today, since yesterday 10:00 is later.
    if (m_first < d1) {
        m_quickLayout->addStretch(1);
        m_quickLayout->addWidget(quickItem(QStringLiteral("quickYesterday"),
                                           small ? S::date_yesterday_short() : S::date_yesterday(), sameDay(d1),
                                           [this, d1] { chooseDay(d1.date()); }));
    }
    if (m_first < d2) {
        m_quickLayout->addStretch(1);
        m_quickLayout->addWidget(quickItem(QStringLiteral("quickQiantian"),
                                           small ? S::date_qiantian_short() : S::date_qiantian(), sameDay(d2),
                                           [this, d2] { chooseDay(d2.date()); }));
    }
    if (m_o.showTime) {
        m_quickLayout->addStretch(1);
        // The last chip leads to the other page and shows the half of the selection that is out of
        // sight: the time beside the calendar, the date beside the wheel.
        if (m_mode == Mode::Date) {
            const QString text = S::time() + QLatin1Char(' ') + twoDigits(m_selected.time().hour()) + QLatin1Char(':')
                                 + twoDigits(m_selected.time().minute());
            m_quickLayout->addWidget(quickItem(QStringLiteral("quickTime"), text, false, [this] { toggleMode(); }));
        } else {
            const QString text = S::date() + QLatin1Char(' ') + m_selected.date().toString(QStringLiteral("yyyy-MM-dd"));
            m_quickLayout->addWidget(quickItem(QStringLiteral("quickDate"), text, false, [this] { toggleMode(); }));
        }
    }
    m_quickLayout->addStretch(1);
}

void DatePickerWidget::rebuild()
{
    m_middle->setText(m_mode == Mode::Time ? QStringLiteral("选择时间") : QString());
    if (m_mode == Mode::Date) {
        // Opens at the month of the selection every time the date view shows.
        QSignalBlocker block(m_calendar);
        // Signals are blocked here so that loading the picker's own day is not taken by
        // followCalendar for a move by the user.
        m_calendar->setSelectedDate(m_selected.date());
        m_calendar->setCurrentPage(m_selected.date().year(), m_selected.date().month());
        m_stack->setCurrentWidget(m_calendar);
    } else {
        QSignalBlocker bh(m_hour), bm(m_minute);
        // The floors left from the previous day are lifted before the values are set, and this
        // day's floors come last. Otherwise a floor of 14 could still be in force while 09:00 is
        // being loaded for a later day.
        m_hour->setFloor(0);
        m_minute->setFloor(0);
        m_hour->setValue(m_selected.time().hour());
        m_minute->setValue(m_selected.time().minute());
        // The wheel cannot settle before the earliest moment.
        if (m_selected.date() == m_first.date()) {
            // With a first moment of 14:20, the hour stops at 14 on that day, and the minute stops
            // at 20 while the hour is 14; at 15 the minute is free again.
            m_hour->setFloor(m_first.time().hour());
            if (m_selected.time().hour() == m_first.time().hour())
                m_minute->setFloor(m_first.time().minute());
        }
        m_stack->setCurrentWidget(m_timePage);
    }
    rebuildQuickItems();
}

void DatePickerWidget::chooseDay(const QDate &day)
{
    // Changes the day and keeps the time of day. If the first moment is 5 March 14:20 and the time
    // is 09:00, choosing 5 March gives 14:20.
    m_selected = at(day, m_selected.time().hour(), m_selected.time().minute());
    if (m_selected < m_first)
        m_selected = m_first;
    // The switch works both ways: a day chosen on the calendar leads to the wheel, and a quick day
    // tapped beside the wheel leads back to the calendar.
    if (m_o.showTime)
        toggleMode();
    else
        confirm();
}

void DatePickerWidget::followCalendar()
{
    const QDate day = m_calendar->selectedDate();
    // A click can reach both this method and chooseDay. Once the picker already holds the day, or
    // the wheel is showing, there is nothing left to follow.
    if (m_mode != Mode::Date || !day.isValid() || day == m_selected.date())
        return;
    m_selected = at(day, m_selected.time().hour(), m_selected.time().minute());
    if (m_selected < m_first)
        m_selected = m_first;
    // Just the chips are renewed, for their marks. The calendar has already moved by itself, and
    // moving with the arrow keys neither confirms nor changes the page.
    rebuildQuickItems();
}

bool DatePickerWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && m_mode == Mode::Date) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries the keypad modifier, so that one is ignored. Enter with
        // Shift, Ctrl or Alt goes on to the calendar.
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) &&
            (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Only a fresh press: the repeats of a held Enter would confirm again.
            if (!ke->isAutoRepeat())
                confirm();
            // Repeats are swallowed too, so the grid does not act on them itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DatePickerWidget::toggleMode()
{
    m_mode = m_mode == Mode::Date ? Mode::Time : Mode::Date;
    rebuild();
}

void DatePickerWidget::setTimeOfDay(int hour, int minute)
{
    // A time before the first moment is raised to it: with a limit of 14:20, a wheel at 14:10
    // stores 14:20. The chips need no renewal, as beside the wheel they show no time.
    QDateTime next = at(m_selected.date(), hour, minute);
    if (next < m_first)
        next = m_first;
    m_selected = next;
    if (m_mode == Mode::Time && m_selected.date() == m_first.date()) {
        QSignalBlocker bm(m_minute);
        // The minute's floor depends on the hour just set, so it is renewed on each change: 20 at
        // hour 14, 0 at hour 15 for a first moment of 14:20. The column's signals are blocked
        // meanwhile, so that a new floor can't lead back into this method.
        m_minute->setFloor(hour == m_first.time().hour() ? m_first.time().minute() : 0);
    }
}

void DatePickerWidget::confirm()
{
    // Reports and nothing more. Closing is up to the callback, as in showInSheet.
    if (m_o.onConfirm)
        m_o.onConfirm(m_selected);
}

DatePickerWidget *DatePickerWidget::showInSheet(QWidget *context, Options o)
{
    // The caller's onConfirm is taken out of the options and wrapped below; onCancel is replaced
    // by one that just closes the sheet.
    const std::function<void(const QDateTime &)> report = std::move(o.onConfirm);
    o.onConfirm = nullptr;
    o.onCancel = nullptr;
    auto *picker = new DatePickerWidget(o);
    // The callbacks are stored inside the picker and need to refer to it, so they are installed
    // after it exists. The guarded pointer makes them skip the closing once the picker is gone.
    QPointer<DatePickerWidget> guard(picker);
    picker->setCallbacks(
        [guard, report](const QDateTime &picked) {
            if (guard)
                closeOverlayOf(guard);
            // Runs after the sheet has been told to close, so the receiver can open another one.
            if (report)
                report(picked);
        },
        [guard] {
            if (guard)
                closeOverlayOf(guard);
        });
    base::showSheet(context, picker, true);
    return picker;
}

void DatePickerWidget::setCallbacks(std::function<void(const QDateTime &)> onConfirm, std::function<void()> onCancel)
{
    m_o.onConfirm = std::move(onConfirm);
    m_o.onCancel = std::move(onCancel);
}
