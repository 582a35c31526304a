/*
 * Feeds the home page's weekly card with seven days of one book's bills and a chart value for each
 * day. An entry code picks the window and the figure; the notifier holds it together with a
 * counter, and its changed signal makes the data holder load again. A load goes from reload
 * through startRead to a worker and back to finish, and a generation number drops results that
 * newer parameters have overtaken. weeklyEntryFollow applies a bill change to the held days and
 * then asks for a fresh load.
 */
#include "ui/home_page/weekly/WeeklyEntry.h"

#include "bean/Book.h"
#include "bean/BookConfig.h"
#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "utils/Clock.h"
#include "database/ReadWorker.h"
#include "core/kv/KV.h"
#include "database/BillDao.h"
#include "texts/S.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomeState.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QTimer>
#include <exception>

namespace {
QString g_failLoads;

QString key(qint64 bookId) { return QStringLiteral("main_week_entry_%1").arg(bookId); }

// Codes for the calendar week, Monday to Sunday; those below cover today and the six days before.
// Within each group the three codes stand for spending, income and balance in that order, as
// processData maps them.
bool isWeek(int v) { return v == 1 || v == 12 || v == 13; }
bool isLatest7(int v) { return v == 2 || v == 22 || v == 23; }

QDateTime now() { return QDateTime::fromMSecsSinceEpoch(kclock::nowMs()); }
} // namespace

namespace WeeklyEntryHelper {

int showWeeklyEntry(qint64 bookId) { return int(KV::getUserInt(key(bookId), 1).value_or(1)); }

void setWeeklyEntry(qint64 bookId, int value) { KV::saveUserInt(key(bookId), value); }

std::optional<std::pair<QDateTime, QDateTime>> getWeeklyDateRange(int value)
{
    // Whole calendar days, so a daylight-saving change never drops or doubles a day.
    const QDate today = now().date();
    QDate first;
    QDate last;
    if (isWeek(value)) {
        // Qt numbers Monday 1 and Sunday 7, so on a Wednesday (3) this goes back 2 days and on a
        // Sunday 6, never on into the next week.
        first = today.addDays(-(today.dayOfWeek() - 1));
        last = first.addDays(6);
    } else if (isLatest7(value)) {
        last = today;
        first = today.addDays(-6);
    } else {
        return std::nullopt;
    }
    return std::make_pair(QDateTime(first, QTime(0, 0, 0)), QDateTime(last, QTime(23, 59, 59)));
}

// Gives one row for each day of the window, oldest first, with 0 for a day that has no group, so
// the chart keeps its seven places. A code outside the six known ones gives no rows.
QList<QVariantMap> processData(int value, const RangeBillListDay &dayList)
{
    static const QStringList kDays{QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                                   QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                                   QStringLiteral("周日")};
    QString type;
    if (value == 1 || value == 2)
        type = QStringLiteral("spend");
    else if (value == 12 || value == 22)
        type = QStringLiteral("income");
    else if (value == 13 || value == 23)
        type = QStringLiteral("balance");
    const auto range = getWeeklyDateRange(value);
    if (type.isEmpty() || !range)
        return {};
    // Groups are matched by local calendar date, not by their exact time. The pointers are
    // borrowed from dayList and serve only within this call.
    QHash<QString, const AbsBillGroup *> byDay;
    for (const BillListItem &item : dayList.itemList)
        if (auto *day = dynamic_cast<const BillGroupDay *>(item.group.get()))
            byDay.insert(QDateTime::fromSecsSinceEpoch(day->time).date().toString(QStringLiteral("yyyyMMdd")), day);
    const QDate first = range->first.date();
    const qint64 n = first.daysTo(range->second.date()) + 1;
    QList<QVariantMap> rows;
    for (qint64 j = 0; j < n; ++j) {
        const QDate d = first.addDays(j);
        const AbsBillGroup *g = byDay.value(d.toString(QStringLiteral("yyyyMMdd")), nullptr);
        double v = 0;
        if (g)
            v = type == QLatin1String("spend") ? g->getTotalSpend()
                : type == QLatin1String("income") ? g->getTotalIncome()
                                                  : g->statSet.jieYu();
        rows << QVariantMap{{QStringLiteral("index"), int(j)},
                            {QStringLiteral("type"), type},
                            {QStringLiteral("value"), v},
                            {QStringLiteral("day"), kDays.at(d.dayOfWeek() - 1)}};
    }
    return rows;
}

QList<BillPtr> readBills(const QString &userId, qint64 bookId, const std::pair<QDateTime, QDateTime> &range)
{
    BookFilter books{Book(bookId)};
    DateFilter dates;
    dates.setTimeRangeFilter(range.first, range.second, false);
    BillDao::ListOptions o;
    o.order = QStringLiteral(" time ASC");
    return BillDao().listByTimeShared(userId, books, dates, std::nullopt, o);
}

QString titleOf(int value)
{
    switch (value) {
    case 1: return S::weekly_stat_title_week_spend();
    case 2: return S::weekly_stat_title_latest7days_spend();
    case 12: return S::weekly_stat_title_week_income();
    case 13: return S::weekly_stat_title_week_balance();
    case 22: return S::weekly_stat_title_latest7days_income();
    case 23: return S::weekly_stat_title_latest7days_balance();
    default: return {};
    }
}

} // namespace WeeklyEntryHelper

void WeeklyEntryData::refresh(int value, const QList<BillPtr> &bills)
{
    entry = value;
    dayList = RangeBillListDay();
    dayList.refresh(bills, false);
    chartRows = WeeklyEntryHelper::processData(value, dayList);
}

bool WeeklyEntryData::_inRange(const Bill &bill) const
{
    const auto range = WeeklyEntryHelper::getWeeklyDateRange(entry);
    if (!range)
        return false;
    // A bill without a time counts as second 0, in 1970, and so falls outside the window.
    const qint64 t = bill.time.value_or(0);
    return t >= range->first.toSecsSinceEpoch() && t <= range->second.toSecsSinceEpoch();
}

bool WeeklyEntryData::add(const Bill &bill)
{
    if (!_inRange(bill))
        return false;
    dayList.append({std::make_shared<Bill>(bill)});
    return true;
}

bool WeeklyEntryData::remove(const Bill &bill)
{
    if (!dayList.remove(std::make_shared<Bill>(bill)))
        return false;
    chartRows = WeeklyEntryHelper::processData(entry, dayList);
    return true;
}

bool WeeklyEntryData::update(const Bill &bill)
{
    if (!dayList.update(std::make_shared<Bill>(bill)))
        return false;
    chartRows = WeeklyEntryHelper::processData(entry, dayList);
    return true;
}

void WeeklyEntryStatNotifier::set(const WeeklyEntryStatParams &p)
{
    m_params = p;
    emit changed();
}

// The entry stays the same; set emits changed without comparing, and that signal is what makes the
// holder read again.
void WeeklyEntryStatNotifier::refresh() { set({m_params.entry, m_params.counter + 1}); }

// Switches the card without saving the choice: rebuild reads the stored one, so a choice not also
// passed to setWeeklyEntry is lost at the next rebuild.
void WeeklyEntryStatNotifier::refreshType(int value)
{
    if (value == m_params.entry)
        return;
    set({value, m_params.counter});
}

void WeeklyEntryStatNotifier::rebuild()
{
    // Shown only on the home month that contains today, whatever the stored choice.
    const DateFilter *f = home_page::homeTimeProvider();
    const QList<qint64> span = BookConfig::getTimeRangeInSec(f->year, f->month, home_hooks::currentConfig());
    const qint64 nowSec = kclock::nowMs() / 1000;
    // -1 is in neither group of codes, so getWeeklyDateRange gives no range and startRead ends
    // with no data, without touching the database.
    const bool current = span.size() == 2 && nowSec >= span[0] && nowSec <= span[1];
    set({current ? WeeklyEntryHelper::showWeeklyEntry(home_hooks::currentBookId()) : -1, 0});
}

WeeklyEntryDataHolder::WeeklyEntryDataHolder(WeeklyEntryStatNotifier *params, QObject *parent)
    : QObject(parent)
    , m_params(params)
{
    connect(params, &WeeklyEntryStatNotifier::changed, this, &WeeklyEntryDataHolder::reload);
    reload();
}

WeeklyEntryDataHolder::~WeeklyEntryDataHolder()
{
    // A read still running uses the database through its own connection: it ends before the
    // application (and the database's registry) goes away.
    for (auto *watcher : findChildren<QFutureWatcher<Read> *>(Qt::FindDirectChildrenOnly))
        watcher->waitForFinished();
}

void WeeklyEntryDataHolder::reload()
{
    // Each call outdates the ones before. Three changes in one event turn might take numbers 5, 6
    // and 7: three timers fire, but only the one holding 7 starts a read. m_data keeps the
    // previous result while the state is Loading.
    const int gen = ++m_generation;
    m_state = Loading;
    m_error.clear();
    emit changed();
    // The load starts after the present event, and only the newest parameters keep their result.
    QTimer::singleShot(0, this, [this, gen] {
        if (gen == m_generation)
            startRead(gen);
    });
}

void WeeklyEntryDataHolder::startRead(int gen)
{
    const int entry = m_params->params().entry;
    const auto range = WeeklyEntryHelper::getWeeklyDateRange(entry);
    if (!range) {
        // Hidden or unknown: nothing to read.
        m_data.reset();
        m_state = Done;
        emit changed();
        return;
    }
    // The days are read on a worker thread with a read-only connection of its own, so the
    // home's frames never wait for them; the card shows its spinner meanwhile.
    const QString userId = home_hooks::userId();
    const qint64 bookId = home_hooks::currentBookId();
    const QString failure = g_failLoads;
    if (!failure.isEmpty()) {
        // Known here: delivered in a later turn, as a read's answer would be.
        QTimer::singleShot(0, this, [this, gen, entry, failure] { finish(gen, entry, Read{{}, failure}); });
        return;
    }
    // The watcher is a child of the holder so that the destructor can find it and wait. It is
    // connected before setFuture, so a read that ends at once is still heard.
    auto *watcher = new QFutureWatcher<Read>(this);
    connect(watcher, &QFutureWatcher<Read>::finished, this, [this, watcher, gen, entry] {
        watcher->deleteLater();
        Read read;
        try {
            read = watcher->result();
        } catch (const std::exception &e) {
            read.error = QString::fromUtf8(e.what());
        }
        finish(gen, entry, read);
    });
    watcher->setFuture(read_worker::runAside([userId, bookId, range = *range]() -> Read {
        Read out;
        out.bills = WeeklyEntryHelper::readBills(userId, bookId, range);
        return out;
    }));
}

void WeeklyEntryDataHolder::finish(int generation, int entry, const Read &read)
{
    // Checked again here because the parameters can change while the worker reads; the newer load
    // reports instead.
    if (generation != m_generation)
        return;
    if (read.error) {
        m_data.reset();
        m_error = *read.error;
        m_state = Failed;
        logger::w(QStringLiteral("weekly card load failed: %1").arg(m_error));
    } else {
        auto data = std::make_shared<WeeklyEntryData>();
        data->refresh(entry, read.bills);
        m_data = std::move(data);
        m_state = Done;
    }
    emit changed();
}

namespace {
QPointer<WeeklyEntryStatNotifier> g_params;
QPointer<WeeklyEntryDataHolder> g_data;
QPointer<DateFilter> g_boundMonth;
} // namespace

WeeklyEntryStatNotifier *weeklyEntryParamProvider()
{
    if (!g_params) {
        g_params = new WeeklyEntryStatNotifier(qApp);
        // A new notifier has no connection yet: clearing this makes the test below connect it and
        // rebuild, even for the same month object.
        g_boundMonth = nullptr;
    }
    DateFilter *month = home_page::homeTimeProvider();
    if (g_boundMonth != month) {
        g_boundMonth = month;
        QObject::connect(month, &DateFilter::changed, g_params, [] { g_params->rebuild(); });
        g_params->rebuild();
    }
    return g_params;
}

WeeklyEntryDataHolder *weeklyEntryDataProvider()
{
    // Asked first on each call, so the month binding is checked, and the entry rebuilt if needed,
    // before a new holder starts its first load.
    WeeklyEntryStatNotifier *params = weeklyEntryParamProvider();
    if (!g_data)
        g_data = new WeeklyEntryDataHolder(params, params);
    return g_data;
}

// Applies op to the held days only when a load has finished with data. If op reports a change, the
// refresh starts a full read that replaces these days, so the database must hold the change by
// then or the read brings back the old state.
void weeklyEntryFollow(bool (WeeklyEntryData::*op)(const Bill &), const Bill &bill)
{
    WeeklyEntryDataHolder *holder = weeklyEntryDataProvider();
    const auto data = holder->data();
    if (holder->state() == WeeklyEntryDataHolder::Done && data && ((*data).*op)(bill))
        weeklyEntryParamProvider()->refresh();
}

void weeklyEntryFailLoadsForTest(const QString &error) { g_failLoads = error; }
