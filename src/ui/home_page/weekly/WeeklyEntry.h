#pragma once
#include "bean/Bill.h"
#include "bean/billlist/AbsRangeBillList.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <memory>
#include <optional>

class DateFilter;

// What the home's weekly card shows: -1 hidden; 1/12/13 this week's spend/income/balance;
// 2/22/23 the last seven days' spend/income/balance.
class WeeklyEntryData {
public:
    int entry = -1;
    RangeBillListDay dayList;
    QList<QVariantMap> chartRows;

    void refresh(int value, const QList<BillPtr> &bills);
    bool _inRange(const Bill &bill) const;
    // Whether the bill concerns the loaded range; the owner then reloads.
    bool add(const Bill &bill);
    bool remove(const Bill &bill);
    bool update(const Bill &bill);
};

namespace WeeklyEntryHelper {
// The stored choice of a book (1 when none is stored).
int showWeeklyEntry(qint64 bookId);
void setWeeklyEntry(qint64 bookId, int value);
// The local [start, end] of a value now, in whole calendar days; absent for an unknown value.
std::optional<std::pair<QDateTime, QDateTime>> getWeeklyDateRange(int value);
// One row per day of the value's range ("index", "type", "value", "day").
QList<QVariantMap> processData(int value, const RangeBillListDay &dayList);
// The bills of a range of one book, oldest first, through the calling thread's connection.
QList<BillPtr> readBills(const QString &userId, qint64 bookId, const std::pair<QDateTime, QDateTime> &range);
// The card's title for a value (empty for -1 and unknown values).
QString titleOf(int value);
} // namespace WeeklyEntryHelper

struct WeeklyEntryStatParams {
    int entry = -1;
    int counter = 0;
};

// Observable holder of the card's parameters.
class WeeklyEntryStatNotifier : public QObject {
    Q_OBJECT
public:
    explicit WeeklyEntryStatNotifier(QObject *parent = nullptr) : QObject(parent) {}
    WeeklyEntryStatParams params() const { return m_params; }
    void set(const WeeklyEntryStatParams &p);
    // Reloads with the same value.
    void refresh();
    // Switches to another value (nothing for the current one).
    void refreshType(int value);
    // Recomputes the value from the home month and the stored choice, counter back to 0.
    void rebuild();

signals:
    void changed();

private:
    WeeklyEntryStatParams m_params;
};

// The loaded data of the present parameters: loading, failed (with the error) or done (data or none).
class WeeklyEntryDataHolder : public QObject {
    Q_OBJECT
public:
    enum State { Loading, Failed, Done };
    explicit WeeklyEntryDataHolder(WeeklyEntryStatNotifier *params, QObject *parent = nullptr);
    ~WeeklyEntryDataHolder() override;
    State state() const { return m_state; }
    QString error() const { return m_error; }
    std::shared_ptr<WeeklyEntryData> data() const { return m_data; }
    void reload();

signals:
    void changed();

private:
    struct Read {
        QList<BillPtr> bills;
        std::optional<QString> error;
    };
    void startRead(int generation);
    void finish(int generation, int entry, const Read &read);

    WeeklyEntryStatNotifier *m_params;
    State m_state = Loading;
    QString m_error;
    std::shared_ptr<WeeklyEntryData> m_data;
    int m_generation = 0;
};

WeeklyEntryStatNotifier *weeklyEntryParamProvider();
// A bill event for the loaded card data: op (add/update/remove) when data is loaded, and a
// reload when the bill concerns its range.
void weeklyEntryFollow(bool (WeeklyEntryData::*op)(const Bill &), const Bill &bill);
WeeklyEntryDataHolder *weeklyEntryDataProvider();
// Tests: loads fail with this text while it is set.
void weeklyEntryFailLoadsForTest(const QString &error);
