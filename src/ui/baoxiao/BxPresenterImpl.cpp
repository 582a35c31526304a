/*
 * Pages reimbursable bills from the server into the local database, and sends reimbursements and
 * cancellations to the server before mirroring them locally. Refresh and load-more share one
 * loader that moves a time cursor from page to page; reading the local list moves the same cursor.
 * Both actions follow one path: server call, local write, a re-read from the server if that write
 * throws, then change events. A false result means the amount was refused or the server did not
 * answer 200, and then no local write or event follows.
 */
#include "ui/baoxiao/BxPresenterImpl.h"

#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "core/balance/AssetDataHelper.h"
#include "core/balance/ReimbursementMovements.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/api/AssetAPI.h"
#include "core/network/api/BillAPI.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "ui/asset/AssetRefresh.h"
#include "ui/common/LocalWriteTexts.h"
#include "utils/logger.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace {
qint64 bookIdNow() { return session_hooks::currentBookId().value_or(-1); }

// Sent last in both actions, after the local write or the re-read that replaces it, so listeners
// don't reload while that work is still running.
void sendChangeEvents()
{
    EventBus::instance().sendEvent(balance::kEventAssetRefreshLocal);
    EventBus::instance().sendEvent(QStringLiteral("bill.main_refresh_local"));
    EventBus::instance().sendEvent(QStringLiteral("bill.baoxiao_change"));
}
} // namespace

QCoro::Task<QList<Bill>> BxPresenterImpl::loadLocalList(bool reimbursed)
{
    QList<Bill> list;
    try {
        list = BillDao().loadBaoxiao(session_hooks::userIdOrEmpty(), bookIdNow(), reimbursed);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("baoxiao: local list failed: ") + QString::fromUtf8(e.what()));
    }
    // An empty or failed read keeps the cursor. Otherwise the next loadMoreFromAPI() continues
    // from this list's last bill, so the order of the list matters.
    if (!list.isEmpty())
        m_cursor = list.last().time.value_or(m_cursor);
    co_return list;
}

QCoro::Task<std::optional<QList<Bill>>> BxPresenterImpl::refreshFromAPI(bool reimbursed)
{
    co_return co_await _doLoadFromAPI(reimbursed, true);
}

QCoro::Task<std::optional<QList<Bill>>> BxPresenterImpl::loadMoreFromAPI(bool reimbursed)
{
    co_return co_await _doLoadFromAPI(reimbursed, false);
}

QList<Bill> BxPresenterImpl::withoutPending(const QList<Bill> &bills)
{
    QList<Bill> out;
    const BillDao dao;
    for (const Bill &b : bills) {
        if (b.id) {
            // A missing status counts as 1, and bills without an id or a stored row pass through.
            // With stored statuses 1, 2 and none, only the second bill is dropped.
            const std::optional<Bill> stored = dao.findById(*b.id);
            if (stored && stored->status.value_or(1) != 1)
                continue;
        }
        out << b;
    }
    return out;
}

// Returns nullopt when the request failed or the session or book changed; an empty list is a
// successful answer without bills.
QCoro::Task<std::optional<QList<Bill>>> BxPresenterImpl::_doLoadFromAPI(bool reimbursed, bool refresh)
{
    if (refresh)
        m_cursor = kclock::nowMs();
    const QString uid = session_hooks::userIdOrEmpty();
    const qint64 bookId = bookIdNow();
    // Copied before the first suspension: the presenter may be gone on resuming, so later code
    // uses locals and touches members only after checking alive.
    const qint64 cursor = m_cursor;
    BillAPI api;
    // The page owning this presenter may close while the request is out.
    const std::weak_ptr<char> alive = m_alive;
    // The answer is stored over synchronised bills: no sync pass may end between the request and
    // storing it (an edit it confirmed would get the older copy back).
    const SyncPass pass = co_await DataSyncer::instance().acquirePass();
    if (session_hooks::userIdOrEmpty() != uid || bookIdNow() != bookId) {
        // Another session or book while waiting for the slot: not asked for this one.
        co_return std::nullopt;
    }
    const APIResult<QList<Bill>> res = co_await api.listBaoXiao(uid, bookId, reimbursed, cursor);
    if (res.ec != 200)
        co_return std::nullopt;
    const QList<Bill> list = res.data.value_or(QList<Bill>());
    if (!alive.expired()) {
        m_hasMore = res.hasmore.value_or(false);
        // An empty page leaves the cursor where it was. The storing below runs even when the
        // presenter is gone.
        if (!list.isEmpty())
            m_cursor = list.last().time.value_or(m_cursor);
    }
    try {
        if (refresh)
            BillDao().refreshBxList(uid, bookId, list, reimbursed);
        else
            BillDao().saveAll(withoutPending(list));
    } catch (const std::exception &e) {
        // A failed write does not fail the load: the caller still gets the server's page.
        logger::w(QStringLiteral("baoxiao: storing a page failed: ") + QString::fromUtf8(e.what()));
    }
    co_return list;
}

// Accepts 0; refuses -0.01, NaN and both infinities.
bool BxPresenterImpl::isBookableAmount(double amount)
{
    return std::isfinite(amount) && amount >= 0;
}

QString BxPresenterImpl::invalidAmountMessage()
{
    return QStringLiteral("报销金额无效，请输入不小于 0 的金额");
}

QCoro::Task<> BxPresenterImpl::reconcile()
{
    // The server has the truth; read both lists and the accounts from it again.
    BxPresenterImpl fresh;
    co_await fresh.refreshFromAPI(false);
    co_await fresh.refreshFromAPI(true);
    const QString uid = session_hooks::userIdOrEmpty();
    // Taken before the request goes out, so saveList() receives the local state as it was when the
    // accounts were asked for.
    const asset_refresh::LocalState asked = asset_refresh::localState(uid);
    const auto accounts = co_await AssetAPI().list(uid, 0);
    if (accounts.isSuccess() && session_hooks::userIdOrEmpty() == uid)
        asset_refresh::saveList(uid, accounts.data.value_or(QList<Asset>()), 0, asked);
}

QCoro::Task<> BxPresenterImpl::afterLocalFailure()
{
    functions::toastError(local_write_texts::serverDoneLocalFailed());
    co_await reconcile();
}

QCoro::Task<bool> BxPresenterImpl::doBaoxiao(std::optional<Asset> asset, QList<Bill> selection, double realMoney,
                                             std::optional<QDateTime> date)
{
    // A negative amount would be sent as shares of 0 and still lower the account.
    if (!isBookableAmount(realMoney)) {
        functions::toastError(invalidAmountMessage());
        co_return false;
    }
    const qint64 assetId = asset ? asset->assetId.value_or(-1) : -1;
    // Sorted before the split, so the shares and the local booking work from the same order of
    // bills.
    Bill::sortByTime(selection);
    const QList<QPair<qint64, double>> shares = balance::ReimbursementMovements::splitShares(selection, realMoney);
    std::optional<qint64> dateSec;
    if (date)
        dateSec = date->toSecsSinceEpoch();
    const QString uid = session_hooks::userIdOrEmpty();
    BillAPI api;
    const auto res = co_await api.baoxiaoV3(uid, assetId, shares, dateSec);
    if (res.ec != 200)
        co_return false;
    // C++ forbids co_await inside a catch handler, so the failure is only flagged there and
    // handled after it.
    bool localOk = true;
    try {
        // Without a chosen date the server is sent none, while the local booking takes the current
        // second.
        balance::ReimbursementMovements::reimburse(asset, selection, shares, realMoney,
                                                   dateSec.value_or(kclock::nowSec()));
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("baoxiao: local write failed: ") + QString::fromUtf8(e.what()));
        localOk = false;
    }
    if (!localOk)
        co_await afterLocalFailure();
    sendChangeEvents();
    co_return true;
}

QCoro::Task<bool> BxPresenterImpl::unDoBaoxiao(QList<Bill> selection)
{
    // The ids travel as compact JSON text: bills 12 and 15 give "[12,15]". A bill without an id is
    // sent as 0.
    nlohmann::ordered_json ids = nlohmann::ordered_json::array();
    for (const Bill &b : selection)
        ids.push_back(b.id.value_or(0));
    const QString uid = session_hooks::userIdOrEmpty();
    const QString idsText = QString::fromStdString(ids.dump());
    BillAPI api;
    const auto res = co_await api.unBaoXiao(uid, idsText);
    if (res.ec != 200)
        co_return false;
    bool localOk = true;
    try {
        balance::ReimbursementMovements::cancel(selection);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("baoxiao: local write failed: ") + QString::fromUtf8(e.what()));
        localOk = false;
    }
    if (!localOk)
        co_await afterLocalFailure();
    sendChangeEvents();
    co_return true;
}
