/*
 * Lists the bills of a period, a set of books and chosen members in a sheet, narrowed further by
 * type or by fee and coupon. The base class holds the filters, paints the rows and keeps them in
 * step with bill events; the subclasses supply the narrowing, the freshness check and the server
 * request. Server answers are saved locally and stamped under a key built from the filter, and
 * that stamp decides whether the server is asked again. Lists from either source pass through
 * onGetData, which applies the member filter.
 */
#include "ui/common/billrow/BillListByFilterSheets.h"

#include "core/async/Detach.h"
#include "core/functions.h"
#include "core/network/api/BillAPI.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "ui/base/PageEvents.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/common/billrow/BillPreviewSheet.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/mainbilllist/MainBillListForMobile.h"
#include "utils/date_utils.h"

#include <QPointer>
#include <QSet>
#include <algorithm>

AbsBillListByFilterSheet::AbsBillListByFilterSheet(const QString &title, const std::optional<QString> &hint,
                                                   const DateFilter &dateFilter, const BookFilter &bookFilter,
                                                   const BookMemberFilter &memberFilter, QWidget *parent)
    : AbsListSheet<Bill>(Fields{title, hint, false}, std::nullopt, parent)
{
    m_date.copy(&dateFilter, false);
    m_books.copy(bookFilter, false);
    m_members.copy(memberFilter, false);
    // A period that crosses a year, such as December to January, makes the rows show full dates.
    m_fullDate = !date_utils::isSameYear(m_date.getStartDayInSec(), m_date.getEndDayInSec());
    followBillChanges();
}

AbsBillListByFilterSheet::~AbsBillListByFilterSheet() = default;

void AbsBillListByFilterSheet::followBillChanges()
{
    // An edited bill may have left the sheet's filter or entered it: the local rows are read
    // again, without asking the server, whose list may not hold the change yet.
    const auto reread = page_events::Handler(
        [this](const QVariant &) { async::startDetached(rereadLocal(), "filtered sheet reread"); });
    page_events::EventMap map;
    map << qMakePair(QStringLiteral("bill.edit"), reread)
        << qMakePair(QStringLiteral("bill.delete"), page_events::Handler([this](const QVariant &arg) {
                         if (const std::optional<Bill> bill = home_events::billOf(arg))
                             dropDeleted(*bill);
                     }))
        << qMakePair(QStringLiteral("bill.on_sync_success"), reread);
    // The handlers hold a bare pointer to this sheet, so the registration is owned by the sheet
    // and is destroyed with it.
    m_events = std::make_unique<page_events::Registration>(map);
}

// Takes the deleted rows out without a query where it can. The stored copy is read again only when
// a listed bill has lost a refund, and nothing is redrawn when no listed row was affected.
void AbsBillListByFilterSheet::dropDeleted(const Bill &deleted)
{
    QSet<qint64> gone;
    for (const Bill &row : home_events::deletedRows(deleted))
        if (row.id)
            gone.insert(*row.id);
    const qsizetype before = items.size();
    // Bills without an id cannot be matched and stay listed.
    items.removeIf([&gone](const Bill &b) { return b.id && gone.contains(*b.id); });
    // A listed spend whose refund was deleted has lost that refund in its stored copy.
    const bool sourceListed = deleted.type == 20 && deleted.extra && deleted.extra->refundSrcBillId &&
                              std::any_of(items.cbegin(), items.cend(), [&deleted](const Bill &b) {
                                  return b.id == deleted.extra->refundSrcBillId;
                              });
    if (sourceListed)
        async::startDetached(rereadLocal(), "filtered sheet reread");
    else if (items.size() != before)
        rebuildRows();
}

QCoro::Task<> AbsBillListByFilterSheet::rereadLocal()
{
    // The sheet may be closed while the read is pending, and this task runs detached, so the
    // pointer is checked before the rows are handed over.
    QPointer<ListSheetBase> self(this);
    QList<Bill> local = co_await loadFromDB();
    if (self)
        onGetData(local);
}

QList<Bill> AbsBillListByFilterSheet::filterMembers(const QList<Bill> &bills) const
{
    // An empty member set means no narrowing, not an empty result. Otherwise the bills keep their
    // order.
    const QSet<QString> ids = m_members.asSet();
    if (ids.isEmpty())
        return bills;
    QList<Bill> out;
    for (const Bill &b : bills)
        if (ids.contains(b.userid.value_or(QString())))
            out << b;
    return out;
}

QCoro::Task<QList<Bill>> AbsBillListByFilterSheet::loadFromDB()
{
    BillDao::ListOptions o;
    // The virtual localFilter lets a subclass narrow this query without replacing it, as the fee
    // and coupon sheet does.
    o.filter = [this](const Bill &b) { return localFilter(b); };
    co_return BillDao().listByTime(home_hooks::userId(), m_books, m_date, m_books.getBookConfig(), o);
}

// No list leaves the present rows alone, while an empty list replaces them. The queries and server
// requests here are not given the members, so the narrowing has to happen at this point.
void AbsBillListByFilterSheet::onGetData(const std::optional<QList<Bill>> &list)
{
    if (!list)
        return;
    AbsListSheet<Bill>::onGetData(filterMembers(*list));
}

QWidget *AbsBillListByFilterSheet::buildPaintedRows()
{
    // Statistics may list tens of thousands of bills: rows are painted, a widget each would
    // take seconds to build.
    m_view = new BillListView(this);
    m_view->setObjectName(QStringLiteral("sheetBillList"));
    m_view->delegate()->horizontalInset = 0;
    m_view->model()->rowOptions.showDate = true;
    m_view->model()->rowOptions.fullDate = m_fullDate;
    connect(m_view, &BillListView::rowClicked, this, [this](int row, QPoint) {
        const BillListRow &r = m_view->model()->row(row);
        // Rows of another kind, or without a bill, ignore the click.
        if (r.kind == BillListRow::BillRow && r.bill)
            BillPreviewSheet::show(this, *r.bill);
    });
    return m_view;
}

// Needs the view made by buildPaintedRows. Each row gets its own copy of its bill, so later
// changes to items do not show until the rows are filled again; listIndex is the bill's position
// in items.
void AbsBillListByFilterSheet::fillPaintedRows()
{
    QList<BillListRow> rows;
    rows.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        BillListRow r;
        r.kind = BillListRow::BillRow;
        r.bill = std::make_shared<Bill>(items.at(i));
        r.listIndex = int(i);
        rows << std::move(r);
    }
    m_view->model()->setRows(std::move(rows));
}

QString AbsBillListByFilterSheet::bookIdsKey(const BookFilter &b)
{
    QList<qint64> ids;
    for (const Book &book : b.books)
        ids << book.bookid.value_or(-1);
    // Sorted so that the same books give the same key in whatever order they were picked: 10, 9
    // and 3 become "3,9,10".
    std::sort(ids.begin(), ids.end());
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// The order matters: the stamp is written after the save, so a save that throws leaves the list
// unstamped, and the final lookup runs when the bills are already stored.
QList<Bill> AbsBillListByFilterSheet::keepServerList(const QList<Bill> &bills, const QString &stampKey)
{
    const BillDao dao;
    dao.saveAll(bills);
    functions::recordExpire(stampKey);
    return dao.asKnownHere(home_hooks::userId(), bills);
}

// Runs a server request while holding the sync pass. The key and the request are taken by value
// because the coroutine outlives the caller's temporaries, and the request must stay alive while
// it is awaited.
QCoro::Task<std::optional<QList<Bill>>> AbsBillListByFilterSheet::askHoldingTheSlot(QString stampKey,
                                                                                    ServerAsk ask)
{
    QPointer<AbsBillListByFilterSheet> self(this);
    const QString uid = home_hooks::userId();
    // The pass stays in scope until the answer has been saved, so the request and the save both
    // fall under it.
    const SyncPass pass = co_await DataSyncer::instance().acquirePass();
    // Waiting for the pass can take a while; if the sheet has gone or another user has logged in
    // meanwhile, the request is not sent.
    if (!self || home_hooks::userId() != uid)
        co_return std::nullopt;
    const APIResult<QList<Bill>> res = co_await ask();
    // A failed or empty-handed answer writes no stamp, so the next freshness check still finds the
    // old one.
    if (!res.isSuccess() || !res.data)
        co_return std::nullopt;
    co_return keepServerList(*res.data, stampKey);
}

// ---- by type ----

BillListByTypeSheet::BillListByTypeSheet(const QString &title, const DateFilter &d, const BookFilter &b,
                                         const BookMemberFilter &m, qint64 type, QWidget *parent)
    : AbsBillListByFilterSheet(title, std::nullopt, d, b, m, parent)
    , m_type(type)
{
}

// The members are left out of the key because the server list is stored before any member filter:
// one answer serves every choice of members.
QString BillListByTypeSheet::refreshKey(const DateFilter &d, const BookFilter &b, qint64 type)
{
    return QStringLiteral("type_bill_list_") + d.getValue().value_or(QStringLiteral("-1")) +
           QLatin1Char('_') + QString::number(type) + bookIdsKey(b);
}

QCoro::Task<QList<Bill>> BillListByTypeSheet::loadFromDB()
{
    // The type is part of the query: a whole ledger is not read to keep one type of it.
    BillDao::ListOptions o;
    o.type = m_type;
    co_return BillDao().listByTime(home_hooks::userId(), m_books, m_date, m_books.getBookConfig(), o);
}

// Only the login and the age of the stamp count. The rows already found are ignored, so an empty
// local list does not force a request by itself.
QCoro::Task<bool> BillListByTypeSheet::needRefresh(const QList<Bill> &)
{
    co_return home_hooks::isLoggedIn() && functions::isExpired(refreshKey(m_date, m_books, m_type), 43200000);
}

QCoro::Task<std::optional<QList<Bill>>> BillListByTypeSheet::loadFromAPI()
{
    // The key is built before the wait for the pass, while the request reads the filters only once
    // the pass is held.
    return askHoldingTheSlot(
        refreshKey(m_date, m_books, m_type), [this]() -> QCoro::Task<APIResult<QList<Bill>>> {
            co_return co_await BillAPI().listbyType(home_hooks::userId(), &m_date, m_books, m_type);
        });
}

// ---- by fee or coupon ----

BillListByTransfeeSheet::BillListByTransfeeSheet(const DateFilter &d, const BookFilter &b, const BookMemberFilter &m,
                                                 bool isFee, QWidget *parent)
    : AbsBillListByFilterSheet(isFee ? QStringLiteral("含手续费账单") : QStringLiteral("含优惠账单"), std::nullopt, d, b,
                               m, parent)
    , m_isFee(isFee)
{
}

// Fees from 100 to 200 in books 7 and 3 give "fee_bill_100_200_3,7"; the prefix keeps the coupon
// list's stamp apart.
QString BillListByTransfeeSheet::refreshKey(const DateFilter &d, const BookFilter &b, bool isFee)
{
    // The books are part of it: another book's list of the same period is not fresh.
    return (isFee ? QStringLiteral("fee_bill_") : QStringLiteral("coupon_bill_")) +
           QString::number(d.getStartDayInSec()) + QLatin1Char('_') + QString::number(d.getEndDayInSec()) +
           QLatin1Char('_') + bookIdsKey(b);
}

// The sign of transfee tells the two sheets apart: 2.5 is listed as a fee, -2.5 as a coupon. Zero,
// a missing value or a missing extra belongs to neither.
bool BillListByTransfeeSheet::localFilter(const Bill &bill) const
{
    const double t = bill.extra ? bill.extra->transfee.value_or(0) : 0;
    return m_isFee ? t > 0 : t < 0;
}

QCoro::Task<bool> BillListByTransfeeSheet::needRefresh(const QList<Bill> &)
{
    co_return home_hooks::isLoggedIn() &&
        functions::isExpired(refreshKey(m_date, m_books, m_isFee), 43200000);
}

QCoro::Task<std::optional<QList<Bill>>> BillListByTransfeeSheet::loadFromAPI()
{
    // m_isFee goes into both the key and the request, so refreshing the fee list does not mark the
    // coupon list as fresh.
    return askHoldingTheSlot(
        refreshKey(m_date, m_books, m_isFee), [this]() -> QCoro::Task<APIResult<QList<Bill>>> {
            co_return co_await BillAPI().listbyFee(home_hooks::userId(), &m_date, &m_books, m_isFee);
        });
}
