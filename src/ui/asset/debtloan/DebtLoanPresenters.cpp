/*
 * Carries the debt pages' work between view, server and local tables, by two routes. Lists, new or
 * edited debts and finishing ask the server first and store its answer; repayments and further
 * amounts are stored locally first and leave the bills to the sync. Every store that succeeds is
 * announced on the event bus. Code that runs after a co_await holds copies or a view reference and
 * looks the view up again, since the page may have closed meanwhile.
 */
#include "ui/asset/debtloan/DebtLoanPresenters.h"

#include "book/BookManager.h"
#include "core/async/Detach.h"
#include "core/balance/DebtMovements.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/api/AssetAPI.h"
#include "core/sync/DataSyncer.h"
#include "database/AssetDao.h"
#include "database/TableAccess.h"
#include "ui/asset/AssetRefresh.h"
#include "ui/home_page/HomeHooks.h"
#include "utils/logger.h"

#include <QPointer>

namespace {

// Handed to functions::isExpired: while the last recorded refresh is within this interval, stored
// rows are shown without asking the server.
constexpr qint64 kListInterval = 7200000;

// The first event carries no data; the second carries the debt itself, so a listener can take over
// the new state without reading the table.
void sendMoved(const Asset &debt)
{
    EventBus &bus = EventBus::instance();
    bus.sendEvent(QStringLiteral("asset.refresh_local"));
    bus.sendEvent(QStringLiteral("asset.detail_change_single"), QVariant::fromValue(debt));
}

// The bills wait in the table (status 2); this only starts sending them.
void startSync()
{
    async::startDetached(DataSyncer::instance().startSync(), "debt sync");
}

void reportStoreFailure(const std::exception &e)
{
    logger::w(QStringLiteral("debt movement not saved: ") + QString::fromUtf8(e.what()));
    functions::toast(QStringLiteral("保存失败，请重试"));
}

// An empty remark becomes none, so the movement calls can tell "no remark" from a text.
std::optional<QString> remarkOrNone(const QString &remark)
{
    return remark.isEmpty() ? std::nullopt : std::optional<QString>(remark);
}

// Stores one debt movement. A failure is reported and the view hears false; a stored movement is
// announced, the view hears true and the sync starts.
template<typename Store, typename Announce>
bool storeMovement(const IPresenter<DebtMoveView> &presenter, Store store, Announce announce)
{
    // Declared outside the try because only store() is guarded: an exception from announce() must
    // not be reported as a failed save when the movement is already stored.
    balance::DebtMovements::Result r;
    try {
        r = store();
    } catch (const std::exception &e) {
        reportStoreFailure(e);
        if (auto *v = presenter.view())
            v->onFinished(false);
        return false;
    }
    announce(r);
    if (auto *v = presenter.view())
        v->onFinished(true);
    // Comes last and is not awaited: the movement is stored by now, so what the view hears does
    // not depend on the network.
    startSync();
    return true;
}

} // namespace

namespace debtloan {

QString userId()
{
    return home_hooks::userId();
}

// The debt is taken by value, so the coroutine keeps its own copy while the request is under way.
// The local status flips only after the server agrees; a refused request leaves the stored debt as
// it was.
QCoro::Task<std::optional<Asset>> finish(Asset asset)
{
    const QString uid = userId();
    if (uid.isEmpty()) {
        functions::toast(QStringLiteral("请先登录"));
        co_return std::nullopt;
    }
    const auto r = co_await AssetAPI().finish(uid, asset.assetId.value_or(-1));
    if (!r.isSuccess())
        co_return std::nullopt;
    Asset stored;
    // The server has already agreed at this point. If the local flip throws, the caller gets none
    // and no event is sent, so nothing announces a status that was not stored.
    try {
        stored = balance::DebtMovements::toggleFinished(asset);
    } catch (const std::exception &e) {
        reportStoreFailure(e);
        co_return std::nullopt;
    }
    EventBus &bus = EventBus::instance();
    bus.sendEvent(QStringLiteral("asset.refresh_local"));
    bus.sendEvent(QStringLiteral("asset.refresh_debt_local"), QVariant(stored.stype.value_or(0)));
    co_return stored;
}

} // namespace debtloan

// ---- list of one subtype and status

QString DebtLoanHomePresenterImpl::_getRefreshTimeKey() const
{
    // Each pair of subtype and status has its own refresh time: 51 and 0 give
    // "last_refresh_debtloan_home_51_0". Refreshing one list does not make another count as fresh.
    return QStringLiteral("last_refresh_debtloan_home_%1_%2").arg(m_stype).arg(m_status);
}

QList<Asset> DebtLoanHomePresenterImpl::_loadFromDB() const
{
    logger::d(QStringLiteral("从DB加载 asset-list"));
    // The DAO takes flags instead of codes: subtype 51 and status 1 become true, other values
    // false.
    return AssetDao().listDebtLoan(debtloan::userId(), m_stype == 51, m_status == 1);
}

QList<Asset> DebtLoanHomePresenterImpl::_saveList(QList<Asset> list,
                                                  const asset_refresh::LocalState &asked) const
{
    const QString uid = debtloan::userId();
    // A failure in here is only logged and the list is still returned, so the page can show the
    // server's rows even when they could not be stored.
    try {
        // Debts follow the server as accounts do.
        list = balance::server_balances::merged(uid, list, asked);
        AssetDao dao;
        // A failed save must not leave the stored debts deleted.
        Savepoint scope;
        // Emptying this slice first drops debts the server no longer lists. The filter on subtype
        // and status leaves the rows of the other lists alone.
        dao.deleteAll(QStringList{"userid", "type", "stype", "status"}, {uid, qint64(5), m_stype, m_status});
        dao.saveAllOfUser(uid, list);
        scope.release();
        // Recorded only after the savepoint is released, so a failed save does not make the old
        // rows count as fresh.
        functions::recordExpire(_getRefreshTimeKey());
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("debt list not stored: ") + QString::fromUtf8(e.what()));
    }
    return list;
}

// An unforced load shows the local rows at once and ends there if there are some and they are
// recent; an empty table goes on to the server whatever its refresh time. The view can therefore
// hear onGetList twice. A forced load skips the local rows.
QCoro::Task<> DebtLoanHomePresenterImpl::load(DebtLoanHomePresenterImpl self, bool force)
{
    if (!force) {
        const QList<Asset> local = self._loadFromDB();
        if (auto *v = self.view())
            v->onGetList(local);
        if (!local.isEmpty() && !functions::isExpired(self._getRefreshTimeKey(), kListInterval))
            co_return;
    }
    const QString uid = debtloan::userId();
    if (uid.isEmpty())
        co_return;
    logger::d(
        QStringLiteral("开始刷新债务列表 assetSType=%1 status=%2").arg(self.m_stype).arg(self.m_status));
    // Must be taken before the co_await: the merge needs the local state as it was when the list
    // was asked for, not as it is when the answer arrives.
    const asset_refresh::LocalState asked = asset_refresh::localState(uid);
    const auto r = co_await AssetAPI().listLoan(uid, self.m_stype, self.m_status);
    // On failure the view hears nothing more and keeps the rows it has.
    if (!r.isSuccess() || !r.data)
        co_return;
    // The user may have changed while the answer travelled.
    if (debtloan::userId() != uid)
        co_return;
    const QList<Asset> stored = self._saveList(*r.data, asked);
    if (auto *v = self.view())
        v->onGetList(stored);
}

// ---- new or edited debt

QCoro::Task<> SubmitLoanPresenterImpl::send(ViewRef view, Asset asset, nlohmann::ordered_json extra,
                                            std::optional<Asset> account)
{
    const QString uid = debtloan::userId();
    if (uid.isEmpty()) {
        functions::toast(QStringLiteral("请先登录"));
        if (auto *v = view.get())
            v->onSubmit(false);
        co_return;
    }
    const auto &book = BookManager::instance().currentBook;
    // Without a current book, or with one that has no id, -1 is sent.
    const qint64 bookId = book && book->bookid ? *book->bookid : -1;
    std::optional<nlohmann::ordered_json> extraArg;
    if (extra.is_object() && !extra.empty())
        extraArg = extra;
    // A positive id marks an edit; a new debt skips this block.
    if (asset.assetId && *asset.assetId > 0) {
        // An edit sends the debt's balance, which holds the repayments still waiting for sync;
        // the server's lacks them and would count them again when they arrive. They go first,
        // or nothing is sent; then the balance sent is the one stored.
        if (!co_await asset_refresh::sendPendingBillsFirst()) {
            if (auto *v = view.get())
                v->onSubmit(false);
            co_return;
        }
        try {
            if (const std::optional<Asset> stored = AssetDao().findById(*asset.assetId)) {
                // If the page was opened at a balance of 500 and the table now holds 400, 400 is
                // sent. The loan totals are taken over only when both sides have them.
                asset.money = stored->money;
                if (asset.loanInfo && stored->loanInfo) {
                    asset.loanInfo->money = stored->loanInfo->money;
                    asset.loanInfo->totalpay = stored->loanInfo->totalpay;
                }
            }
        } catch (const std::exception &e) {
            logger::w(QStringLiteral("debt not read before saving: ") + QString::fromUtf8(e.what()));
        }
    }
    const auto r = co_await AssetAPI().submit(uid, asset, extraArg, false, bookId);
    if (!r.isSuccess() || !r.data || !r.data->asset) {
        if (auto *v = view.get())
            v->onSubmit(false);
        co_return;
    }
    // Stays empty if storing throws: the loop below then sends no "bill.add", and the server's
    // asset is announced in place of the stored one.
    balance::DebtMovements::Result stored;
    try {
        std::optional<qint64> accountId;
        if (account && account->assetId)
            accountId = account->assetId;
        stored = balance::DebtMovements::storeNewDebt(*r.data->asset, r.data->bindBill, accountId);
    } catch (const std::exception &e) {
        // The server holds the debt; the next list load brings it.
        reportStoreFailure(e);
    }
    EventBus &bus = EventBus::instance();
    for (const Bill &b : stored.bills)
        bus.sendEvent(QStringLiteral("bill.add"), QVariant::fromValue(b));
    const Asset saved = stored.debt.value_or(*r.data->asset);
    bus.sendEvent(QStringLiteral("asset.detail_change_single"), QVariant::fromValue(saved));
    bus.sendEvent(QStringLiteral("asset.submit"), QVariant::fromValue(saved));
    if (stored.account)
        bus.sendEvent(QStringLiteral("asset.refresh_local"));
    // True even when the local store failed, because the server has accepted the debt and a second
    // save would submit it again.
    if (auto *v = view.get())
        v->onSubmit(true);
}

// ---- repayment and collection

bool PayDebtPresenterImpl::savePayBill(const Asset &debt, const std::optional<Asset> &account, double principal,
                                       double interest, const QString &remark, qint64 timeSec,
                                       const std::optional<QList<QString>> &images)
{
    // Capturing by reference is sound because storeMovement runs both lambdas before it returns.
    // If the result holds no debt, the one passed in is announced.
    return storeMovement(
        *this,
        [&] {
            return balance::DebtMovements::pay(debt, account, principal, interest, remarkOrNone(remark), timeSec,
                                               images);
        },
        [&](const balance::DebtMovements::Result &r) { sendMoved(r.debt.value_or(debt)); });
}

// ---- further amounts

bool AppendDebtPresenterImpl::saveAppendBill(const Asset &debt, const std::optional<Asset> &account, double amount,
                                             const QString &remark, qint64 timeSec,
                                             const std::optional<QList<QString>> &images)
{
    return storeMovement(
        *this,
        [&] { return balance::DebtMovements::append(debt, account, amount, remarkOrNone(remark), timeSec, images); },
        [&](const balance::DebtMovements::Result &r) { sendMoved(r.debt.value_or(debt)); });
}

bool AppendDebtPresenterImpl::saveEditBill(const Bill &bill, const std::optional<Asset> &debt,
                                           const std::optional<Asset> &account, double amount, const QString &remark,
                                           qint64 timeSec, const std::optional<QList<QString>> &images)
{
    return storeMovement(
        *this,
        [&] {
            return balance::DebtMovements::editAppend(bill, debt, account, amount, remarkOrNone(remark), timeSec,
                                                      images);
        },
        [](const balance::DebtMovements::Result &r) {
            // The edited bill's debt may not be in the local tables; with no debt to hand over,
            // only the general refresh is sent.
            if (r.debt)
                sendMoved(*r.debt);
            else
                EventBus::instance().sendEvent(QStringLiteral("asset.refresh_local"));
            if (!r.bills.isEmpty())
                EventBus::instance().sendEvent(QStringLiteral("bill.edit"), QVariant::fromValue(r.bills.first()));
        });
}
