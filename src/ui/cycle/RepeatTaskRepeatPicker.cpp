/*
 * Edits a repeat rule, which is a type plus a JSON array of values, and hands the result to a
 * callback. m_type holds the current type and m_values one array for each type touched so far, so
 * switching types and back loses no choice. Taps on chips change this state and then call
 * rebuild(), which replaces everything below the header; the wheels write their value without a
 * rebuild. _onConfirm() checks the state, brings it into its final form, closes the overlay and
 * then reports it.
 */
#include "ui/cycle/RepeatTaskRepeatPicker.h"

#include "core/functions.h"
#include "core/vibrate/vibrate.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/base/Overlay.h"
#include "ui/cycle/CycleViews.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/picker/WheelColumn.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Limits the days of a month and the dates of a year. Weeks need no limit, having seven chips.
constexpr int kMaxDates = 10;

// The wheels of the year and step bodies: 30 px items in a 120 px column, plain numbers.
void shapeWheel(WheelColumn *w)
{
    w->setRowHeight(30);
    w->setZeroPadded(false);
    w->setFixedHeight(120);
}

// A selected chip gets the secondary colour as text and the same colour at 20% opacity as its
// fill. Colours are read from the current theme at the time of the call.
KitButton *chip(const QString &text, bool selected, QWidget *parent)
{
    const Theme &t = AppTheme::current();
    auto *b = new KitButton(text, selected ? KitButton::Kind::Filled : KitButton::Kind::Outlined, parent);
    b->setRadius(4);
    b->setTextWeight(700);
    b->setTextPixelSize(14);
    if (selected) {
        QColor fill = t.secondary;
        fill.setAlphaF(0.2);
        b->setFill(fill);
        b->setTextColor(t.secondary);
    }
    return b;
}

void maxToast()
{
    functions::toast(S::repeattask_repeat_max_prefix() + QLatin1Char(' ') + QString::number(kMaxDates) + QLatin1Char(' ')
                     + S::repeattask_repeat_max_suffix());
}
} // namespace

// Starts from the given rule, or from "month" when there is no rule or it has no type. A value
// that is not an array is dropped, which leaves the type without an entry in m_values, the same as
// nothing chosen.
RepeatTaskRepeatPicker::RepeatTaskRepeatPicker(const std::optional<RepeatConfig> &rule, OnConfirm onConfirm, QWidget *parent)
    : QWidget(parent)
    , m_onConfirm(std::move(onConfirm))
{
    setObjectName(QStringLiteral("RepeatTaskRepeatPicker"));
    m_type = rule && rule->type ? *rule->type : QStringLiteral("month");
    if (rule && rule->value && rule->value->is_array())
        m_values[m_type] = *rule->value;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 16);
    auto *head = new QHBoxLayout;
    head->addWidget(cycle_views::label(S::repeattask_repeat(), [](const Theme &t) { return cycle_views::bold(t, 16); }), 1);
    auto *confirm = new KitButton(S::common_confirm(), KitButton::Kind::Text, this);
    confirm->setObjectName(QStringLiteral("pickerConfirm"));
    connect(confirm, &KitButton::clicked, this, [this] { _onConfirm(); });
    head->addWidget(confirm);
    col->addLayout(head);
    // The body has its own host so that rebuild() can empty it while the header with the confirm
    // button stays.
    auto *bodyHost = new QWidget(this);
    m_body = new QVBoxLayout(bodyHost);
    m_body->setContentsMargins(0, 0, 0, 0);
    col->addWidget(bodyHost);
    col->addStretch(1);
    rebuild();
}

// Reads the current type's values as numbers. Integers and strings are both accepted, so [1, "15"]
// gives 1 and 15, and other kinds are skipped. A string that is no number becomes 0, as year dates
// such as "3-15" do; the year body therefore reads m_values itself instead of this list.
QList<qint64> RepeatTaskRepeatPicker::intList() const
{
    RepeatConfig c;
    c.type = m_type;
    if (m_values.contains(m_type))
        c.value = m_values.value(m_type);
    QList<qint64> out;
    if (c.value && c.value->is_array())
        for (const Json &v : *c.value) {
            if (v.is_number_integer())
                out << v.get<qint64>();
            else if (v.is_string())
                out << QString::fromStdString(v.get<std::string>()).toLongLong();
        }
    return out;
}

// Nothing means that the type was never given values; an empty array means that they were all
// taken away again. _onConfirm() refuses both, except for "day".
std::optional<Json> RepeatTaskRepeatPicker::values() const
{
    if (!m_values.contains(m_type))
        return std::nullopt;
    return m_values.value(m_type);
}

// The values of the type being left stay in m_values and appear again when it is chosen once more.
void RepeatTaskRepeatPicker::selectType(const QString &type)
{
    vibrate::vibrate_click();
    m_type = type;
    rebuild();
}

// Adds or removes one number of the week or month body: 1 to 7 for Monday to Sunday, 1 to 32 for
// the month, where 32 is the last day. The limit is checked only when adding, so with ten days
// chosen an eleventh is refused with a toast, while removing one still works.
void RepeatTaskRepeatPicker::toggleValue(qint64 v)
{
    vibrate::vibrate_click();
    QList<qint64> list = intList();
    if (list.contains(v)) {
        list.removeAll(v);
    } else {
        if (m_type == QLatin1String("month") && list.size() >= kMaxDates) {
            maxToast();
            return;
        }
        list << v;
    }
    // The whole array is written back from intList(), so values that came in as strings are
    // numbers from the first change on. A new number goes to the end; sorting waits until confirm.
    Json arr = Json::array();
    for (qint64 x : list)
        arr.push_back(x);
    m_values[m_type] = arr;
    rebuild();
}

// Stores a date as month and day without leading zeros, so March 5 becomes "3-5". The duplicate
// check compares this exact text and comes before the limit: adding a date that is already there
// does nothing, even when the list is full, and shows no toast.
void RepeatTaskRepeatPicker::addYearDate(int month, int day)
{
    const std::string text = QStringLiteral("%1-%2").arg(month).arg(day).toStdString();
    Json arr = m_values.contains(QStringLiteral("year")) ? m_values.value(QStringLiteral("year")) : Json::array();
    for (const Json &v : arr)
        if (v.is_string() && v.get<std::string>() == text)
            return;
    if (arr.size() >= size_t(kMaxDates)) {
        maxToast();
        return;
    }
    vibrate::vibrate_click();
    arr.push_back(text);
    m_values[QStringLiteral("year")] = arr;
    rebuild();
}

// Replaces the step by an array of one number, held to 1..150, so 200 would be stored as [150].
// There is no rebuild() here, since that would replace the wheel while it is being turned.
void RepeatTaskRepeatPicker::setStep(int step) { m_values[QStringLiteral("bystep")] = Json::array({qBound(1, step, 150)}); }

void RepeatTaskRepeatPicker::rebuild()
{
    // takeAt() hands the item over, so it is deleted here, but its widget goes through
    // deleteLater(). A rebuild is often started by a click on a chip inside this body, and
    // deleting that chip at once would destroy the sender in the middle of its own signal.
    while (QLayoutItem *item = m_body->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        if (item->layout()) {
            while (QLayoutItem *inner = item->layout()->takeAt(0)) {
                if (inner->widget())
                    inner->widget()->deleteLater();
                delete inner;
            }
        }
        delete item;
    }
    // The old cells are about to go; an empty list also makes sizeMonthCells() do nothing for the
    // types without a month grid.
    m_monthCells.clear();
    auto *host = new QWidget;
    auto *col = new QVBoxLayout(host);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(8);
    auto *types = new QHBoxLayout;
    types->setSpacing(8);
    const QList<QPair<QString, QString>> all{{QStringLiteral("day"), S::repeattask_repeat_day()},
                                             {QStringLiteral("week"), S::repeattask_repeat_week()},
                                             {QStringLiteral("month"), S::repeattask_repeat_month()},
                                             {QStringLiteral("year"), S::repeattask_repeat_year()},
                                             {QStringLiteral("bystep"), S::repeattask_repeat_bystep()}};
    for (const auto &[type, text] : all) {
        KitButton *b = chip(text, type == m_type, host);
        if (type == m_type) {
            // The current type gets a solid fill with white text over the tint from chip(), which
            // sets it apart from the selected values below.
            b->setFill(AppTheme::current().secondary);
            b->setTextColor(Qt::white);
        }
        b->setObjectName(QStringLiteral("type_") + type);
        // Before C++20 a lambda cannot capture a structured binding, hence the plain copy.
        const QString t = type;
        connect(b, &KitButton::clicked, this, [this, t] { selectType(t); });
        types->addWidget(b);
    }
    types->addStretch(1);
    col->addLayout(types);
    QString hint = S::repeattask_repeat_day_hint();
    if (m_type == QLatin1String("week"))
        hint = S::repeattask_repeat_week_hint();
    else if (m_type == QLatin1String("month"))
        hint = S::repeattask_repeat_month_hint();
    else if (m_type == QLatin1String("year"))
        hint = S::repeattask_repeat_year_hint();
    else if (m_type == QLatin1String("bystep"))
        hint = S::repeattask_repeat_bystep_hint();
    col->addWidget(cycle_views::label(hint, cycle_views::hint));

    // The step body starts at 15 days whenever it has nothing yet, however the sheet was opened.
    if (m_type == QLatin1String("bystep") && (!m_values.contains(m_type) || m_values.value(m_type).empty()))
        m_values[m_type] = Json::array({15});
    // Read after the step default has been stored, so a fresh step body already sees 15 here.
    // Because that default sits in m_values, confirming without turning the wheel returns [15].
    const QList<qint64> chosen = intList();
    if (m_type == QLatin1String("day")) {
        // One blank chip that is never selected: every day needs no choice.
        KitButton *b = chip(QString(), false, host);
        b->setObjectName(QStringLiteral("dayChip"));
        b->setMinimumWidth(48);
        auto *row = new QHBoxLayout;
        row->addWidget(b);
        row->addStretch(1);
        col->addLayout(row);
    } else if (m_type == QLatin1String("week")) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        static const char *const names[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
        // The number shown by position is the value stored: 1 is the first name, Monday, and 7 the
        // last, Sunday.
        for (int d = 1; d <= 7; ++d) {
            KitButton *b = chip(QString::fromUtf8(names[d - 1]), chosen.contains(d), host);
            b->setObjectName(QStringLiteral("week_%1").arg(d));
            connect(b, &KitButton::clicked, this, [this, d] { toggleValue(d); });
            row->addWidget(b);
        }
        col->addLayout(row);
    } else if (m_type == QLatin1String("month")) {
        auto *grid = new QGridLayout;
        grid->setSpacing(2);
        // 32 stands for the last day of the month and carries a text instead of a number. With
        // seven cells to a row it lands in row 31 / 7 = 4, column 31 % 7 = 3, right after 31.
        for (int d = 1; d <= 32; ++d) {
            KitButton *b = chip(d == 32 ? S::last_date_of_month() : QString::number(d), chosen.contains(d), host);
            b->setObjectName(QStringLiteral("month_%1").arg(d));
            connect(b, &KitButton::clicked, this, [this, d] { toggleValue(d); });
            grid->addWidget(b, (d - 1) / 7, (d - 1) % 7);
            m_monthCells << b;
        }
        col->addLayout(grid);
        col->addWidget(cycle_views::label(S::repeattask_repeat_month_hint2(), cycle_views::hint));
    } else if (m_type == QLatin1String("year")) {
        const Json arr = m_values.value(QStringLiteral("year"), Json::array());
        if (!arr.empty()) {
            // Chips fill the grid row by row: with three to a row, the sixth date (i = 5) goes to
            // row 1, column 2.
            const int perRow = Responsive::isMobile(this) ? 3 : 4;
            auto *grid = new QGridLayout;
            int i = 0;
            for (const Json &v : arr) {
                const QString text = QString::fromStdString(v.is_string() ? v.get<std::string>() : v.dump());
                KitButton *b = chip(QStringLiteral("    ") + text + QStringLiteral("    "), true, host);
                b->setObjectName(QStringLiteral("year_") + text);
                // A tap on a date removes it: the array is built again without that text. Taking
                // away the last date leaves an empty array, which _onConfirm() refuses.
                connect(b, &KitButton::clicked, this, [this, text] {
                    Json next = Json::array();
                    for (const Json &x : m_values.value(QStringLiteral("year")))
                        if (!(x.is_string() && QString::fromStdString(x.get<std::string>()) == text))
                            next.push_back(x);
                    m_values[QStringLiteral("year")] = next;
                    rebuild();
                });
                grid->addWidget(b, i / perRow, i % perRow);
                ++i;
            }
            col->addLayout(grid);
        }
        col->addSpacing(4);  // 12 with the column's own spacing
        auto *row = new QHBoxLayout;
        // The month and day wheels start from m_month and m_day and write back to them, so they
        // keep their position when adding a date rebuilds the body. Turning them chooses nothing
        // yet: a date counts once the add button has passed it to addYearDate().
        auto *month = new WheelColumn(1, 12, m_month, host);
        month->setObjectName(QStringLiteral("yearMonth"));
        shapeWheel(month);
        connect(month, &WheelColumn::valueChanged, this, [this](int v) { m_month = v; });
        row->addWidget(month);
        row->addWidget(cycle_views::label(QStringLiteral("月"), [](const Theme &t) { return t.bodyMedium; }));
        auto *day = new WheelColumn(1, 31, m_day, host);
        day->setObjectName(QStringLiteral("yearDay"));
        shapeWheel(day);
        connect(day, &WheelColumn::valueChanged, this, [this](int v) { m_day = v; });
        row->addWidget(day);
        row->addWidget(cycle_views::label(QStringLiteral("日"), [](const Theme &t) { return t.bodyMedium; }));
        auto *add = new KitButton(S::common_add_with_plus(), KitButton::Kind::Text, host);
        add->setObjectName(QStringLiteral("yearAdd"));
        connect(add, &KitButton::clicked, this, [this] { addYearDate(m_month, m_day); });
        row->addWidget(add);
        col->addLayout(row);
    } else if (m_type == QLatin1String("bystep")) {
        auto *row = new QHBoxLayout;
        row->addWidget(cycle_views::label(QStringLiteral("每"), [](const Theme &t) { return t.bodyMedium; }));
        // Starts at the stored step, for example 30 for [30], and at 15 when no number could be
        // read.
        auto *wheel = new WheelColumn(1, 150, chosen.isEmpty() ? 15 : int(chosen.first()), host);
        wheel->setObjectName(QStringLiteral("stepWheel"));
        shapeWheel(wheel);
        wheel->setFixedWidth(120);
        connect(wheel, &WheelColumn::valueChanged, this, [this](int v) { setStep(v); });
        row->addWidget(wheel);
        row->addWidget(cycle_views::label(QStringLiteral("天"), [](const Theme &t) { return t.bodyMedium; }));
        row->addStretch(1);
        col->addLayout(row);
    }
    m_body->addWidget(host);
    // The new month cells have no height of their own yet, and a rebuild need not bring a resize
    // event.
    sizeMonthCells();
}

void RepeatTaskRepeatPicker::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    sizeMonthCells();
}

// Gives the month cells a height that follows their width. At a width of 380 with side margins of
// 16 and six gaps of 2 a cell is (380 - 32 - 12) / 7 = 48 wide, so 40 high in portrait; landscape
// gives 24, which is raised to the minimum of 28. The 2 repeats the grid's spacing in rebuild()
// and has to change with it.
void RepeatTaskRepeatPicker::sizeMonthCells()
{
    if (m_monthCells.isEmpty())
        return;
    const QMargins m = layout()->contentsMargins();
    const int cell = (width() - m.left() - m.right() - 6 * 2) / 7;
    const int h = qMax(28, int(cell / (device_layout::isLandscapeScreen(this) ? 2.0 : 1.2)));
    for (const QPointer<QWidget> &c : m_monthCells)
        if (c)
            c->setFixedHeight(h);
}

void RepeatTaskRepeatPicker::_onConfirm()
{
    std::optional<Json> list = values();
    QString type = m_type;
    // "day" passes without values. For the other types this check guarantees a non-empty array,
    // which the steps below rely on when they read list.
    if (type != QLatin1String("day") && (!list || !list->is_array() || list->empty())) {
        functions::toast(S::repeattask_repeat_error());
        vibrate::vibrate_error();
        return;
    }
    // All seven weekdays mean every day, so the rule is reported as "day" without values.
    if (type == QLatin1String("week") && list->size() > 6) {
        type = QStringLiteral("day");
        list.reset();
    }
    // Puts the numbers in ascending order, so [15, 1, 32] is reported as [1, 15, 32]. intList()
    // goes by m_type, which still equals type here, since a week turned into "day" skips this
    // block. Year dates keep the order in which they were added.
    if (type == QLatin1String("week") || type == QLatin1String("month")) {
        QList<qint64> ints = intList();
        std::sort(ints.begin(), ints.end());
        Json arr = Json::array();
        for (qint64 x : ints)
            arr.push_back(x);
        list = arr;
    }
    // The callback is copied before the overlay closes, and type and list are locals too, so
    // nothing after the close reads a member, whether or not closing destroys the picker.
    OnConfirm cb = m_onConfirm;
    closeOverlayOf(this);
    if (cb)
        cb(type, list);
    vibrate::vibrate_click();
}
