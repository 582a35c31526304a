#pragma once
#include "bean/Bill.h"
#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "core/network/APIResult.h"
#include "ui/widget/sheet/ListSheet.h"

#include <functional>
#include <memory>

class BillListView;

namespace page_events {
class Registration;
}

// Sheets that list the bills behind one figure of the statistics, over a date, a book and a
// member filter: local rows first, then the server's list where the sheet has one and it is due.
class AbsBillListByFilterSheet : public AbsListSheet<Bill> {
public:
    AbsBillListByFilterSheet(const QString &title, const std::optional<QString> &hint, const DateFilter &dateFilter,
                             const BookFilter &bookFilter, const BookMemberFilter &memberFilter,
                             QWidget *parent = nullptr);
    ~AbsBillListByFilterSheet() override;
    bool fullDate() const { return m_fullDate; }
    // The member filtering every handed-over list goes through.
    QList<Bill> filterMembers(const QList<Bill> &bills) const;
    // The books of a refresh stamp: their ids sorted and joined by ",", so the choice order plays
    // no part and each choice of books has a stamp of its own.
    static QString bookIdsKey(const BookFilter &b);
    // The painted rows: one per listed bill, no widget per bill (null until the sheet is shown).
    BillListView *listView() const { return m_view; }

protected:
    virtual bool localFilter(const Bill &bill) const = 0;
    QCoro::Task<QList<Bill>> loadFromDB() override;
    QCoro::Task<bool> needRefresh(const QList<Bill> &) override { co_return false; }
    QCoro::Task<std::optional<QList<Bill>>> loadFromAPI() override { co_return std::nullopt; }
    QWidget *buildItem(const Bill &, int) override { return nullptr; } // the rows are painted
    QWidget *buildPaintedRows() override;
    void fillPaintedRows() override;
    void onGetData(const std::optional<QList<Bill>> &list) override;
    // Stores a server list (rows waiting for sync keep their local state), renews the stamp and
    // returns the list to show: without the bills deleted here, which the server may not know
    // of yet when it answered, and with the stored rows of the bills changed here and not sent.
    // The caller holds the sync slot from before the request: no sync pass ends in between (an
    // edit it confirmed would get the older copy back).
    static QList<Bill> keepServerList(const QList<Bill> &bills, const QString &stampKey);
    using ServerAsk = std::function<QCoro::Task<APIResult<QList<Bill>>>()>;
    // Every server load of the sheets: waits for the sync slot, then (the sheet still open and the
    // session unchanged) asks, and stores the answer with keepServerList before the slot goes.
    // Nothing when the answer failed. Touches the sheet only before asking.
    QCoro::Task<std::optional<QList<Bill>>> askHoldingTheSlot(QString stampKey, ServerAsk ask);

    DateFilter m_date;
    BookFilter m_books;
    BookMemberFilter m_members;
    bool m_fullDate = false;

private:
    // The rows are changed from the sheet itself (the preview's edit and delete): a row left as
    // it was would open the editor on an old copy, or delete an already deleted bill again.
    void followBillChanges();
    void dropDeleted(const Bill &deleted);
    QCoro::Task<> rereadLocal();
    std::unique_ptr<page_events::Registration> m_events;
    BillListView *m_view = nullptr;
};

class BillListByTypeSheet : public AbsBillListByFilterSheet {
public:
    BillListByTypeSheet(const QString &title, const DateFilter &d, const BookFilter &b, const BookMemberFilter &m,
                        qint64 type, QWidget *parent = nullptr);
    // "type_bill_list_" + date value + "_" + type + the book ids, sorted and joined by ",".
    static QString refreshKey(const DateFilter &d, const BookFilter &b, qint64 type);

protected:
    bool localFilter(const Bill &bill) const override { return bill.type == m_type; }
    QCoro::Task<QList<Bill>> loadFromDB() override;
    QCoro::Task<bool> needRefresh(const QList<Bill> &) override;
    QCoro::Task<std::optional<QList<Bill>>> loadFromAPI() override;

private:
    qint64 m_type;
};

class BillListByTransfeeSheet : public AbsBillListByFilterSheet {
public:
    BillListByTransfeeSheet(const DateFilter &d, const BookFilter &b, const BookMemberFilter &m, bool isFee,
                            QWidget *parent = nullptr);
    // "fee_bill_" (or "coupon_bill_") + start second + "_" + end second + "_" + the book ids.
    static QString refreshKey(const DateFilter &d, const BookFilter &b, bool isFee);

protected:
    bool localFilter(const Bill &bill) const override;
    QCoro::Task<bool> needRefresh(const QList<Bill> &) override;
    QCoro::Task<std::optional<QList<Bill>>> loadFromAPI() override;

private:
    bool m_isFee;
};

class BillListByBillFlag : public AbsBillListByFilterSheet {
public:
    using AbsBillListByFilterSheet::AbsBillListByFilterSheet;

protected:
    bool localFilter(const Bill &bill) const override
    {
        return bill.extra && bill.extra->flag.value_or(0) != 0;
    }
};

class BillListByRefundIncome : public AbsBillListByFilterSheet {
public:
    using AbsBillListByFilterSheet::AbsBillListByFilterSheet;

protected:
    bool localFilter(const Bill &bill) const override
    {
        return bill.extra && bill.extra->getTotalRefundMoney() > bill.money.value_or(0);
    }
};
