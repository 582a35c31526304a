/*
 * Supplies the currency lists for choosing currencies and keeps the stored rows up to date. Lists
 * come from the table, or from the server through fetchServerList; loadFromAPI then stamps the
 * time, carries over the user's choices, stores the rows and sorts them. CurrencyConvertor uses
 * the same steps and the same stamp, so a refresh by either one counts for both. Store access goes
 * through guarded with a fallback value, such as an empty list.
 */
#include "currency/CurrencyManagePresenterImpl.h"

#include "core/Guarded.h"
#include "core/config/UserApiConfigs.h"
#include "currency/CurrencyHelper.h"
#include "utils/SessionHooks.h"
#include "core/functions.h"
#include "core/network/api/CurrencyAPI.h"
#include "database/CurrencyDao.h"
#include "utils/logger.h"

#include <algorithm>

namespace {

CurrencyManagePresenterImpl::Fetcher &fetcher()
{
    static CurrencyManagePresenterImpl::Fetcher f;
    return f;
}

QString uid()
{
    return session_hooks::userIdOrEmpty();
}

} // namespace

bool CurrencyManagePresenterImpl::needRefreshData()
{
    return functions::isExpired(refreshStampKey(), kRefreshIntervalMs);
}

QCoro::Task<bool> CurrencyManagePresenterImpl::needRefresh()
{
    co_return needRefreshData();
}

QCoro::Task<QList<Currency>> CurrencyManagePresenterImpl::loadFromDB()
{
    QList<Currency> list = guarded("currency store", "loadFromDB",
        [] { return CurrencyDao().listAll(QStringList{QStringLiteral("type")}, {qint64(1)}); },
        QList<Currency>());
    sortList(list);
    co_return list;
}

QCoro::Task<std::optional<QList<Currency>>> CurrencyManagePresenterImpl::fetchServerList()
{
    if (fetcher()) {
        // A copy is called, because the shared fetcher may be replaced while this coroutine waits,
        // and a coroutine lambda still needs the captures of the object it was called on.
        Fetcher f = fetcher();
        std::optional<QList<Currency>> list = co_await f();
        co_return list;
    }
    const APIResult<QList<Currency>> r = co_await CurrencyAPI().list(uid());
    if (!r.isSuccess())
        co_return std::nullopt;
    // A success without data is an empty list, not none: callers take none as a failed request and
    // leave the stamp alone.
    co_return r.data.value_or(QList<Currency>());
}

QCoro::Task<std::optional<QList<Currency>>> CurrencyManagePresenterImpl::loadFromAPI()
{
    std::optional<QList<Currency>> list = co_await fetchServerList();
    if (!list)
        co_return std::nullopt;
    functions::recordExpire(refreshStampKey());
    keepUserChoices(*list);
    // The result is not checked, so the caller gets the fetched list even when storing it failed.
    storeServerList(*list);
    sortList(*list);
    co_return list;
}

QCoro::Task<QList<Currency>> CurrencyManagePresenterImpl::listSelected()
{
    QList<Currency> list = guarded("currency store", "listSelected", [] { return CurrencyDao().listSelected(); }, QList<Currency>());
    sortList(list);
    co_return list;
}

QCoro::Task<QList<Currency>> CurrencyManagePresenterImpl::listSelectedWithBase()
{
    QList<Currency> list = co_await listSelected();
    const QString base = UserApiConfigs::getBaseCurrency();
    // A base currency that is already selected keeps its sorted place; only one that has to be
    // added goes to the front.
    if (std::any_of(list.cbegin(), list.cend(), [&](const Currency &c) { return c.symbol == base; }))
        co_return list;
    std::optional<Currency> row = guarded("currency store", "listSelectedWithBase",
        [&] { return CurrencyDao().findById(QVariant(base)); }, std::optional<Currency>());
    if (!row) {
        // Not listed yet (no server list stored): the code and its sign are enough to pick it.
        row = Currency();
        row->symbol = base;
        row->name = base;
        row->sign = CurrencyHelper::getCurrencySign(base);
        // This row exists only in the returned list and is not written to the table. The 0 marks
        // it as not chosen by the user.
        row->iscommon = 0;
    }
    list.prepend(*row);
    co_return list;
}

QCoro::Task<> CurrencyManagePresenterImpl::setSelect(Currency currency)
{
    if (!currency.symbol)
        co_return;
    guarded("currency store",
        "setSelect",
        [&] {
            // Only the choice is passed on for writing, so an outdated copy of the currency does
            // not bring back old prices.
            DbRow values = DbRow::object();
            values["iscommon"] = currency.iscommon.value_or(0);
            return CurrencyDao().updateFields(QVariant(*currency.symbol), values);
        },
        false);
}

void CurrencyManagePresenterImpl::sortList(QList<Currency> &list)
{
    // Chosen currencies come first, then the order is by code: EUR (0), USD (1), CNY (1) becomes
    // CNY, USD, EUR.
    std::stable_sort(list.begin(), list.end(), [](const Currency &a, const Currency &b) {
        const bool ca = a.iscommon.value_or(0) == 1, cb = b.iscommon.value_or(0) == 1;
        if (ca != cb)
            return ca;
        return a.symbol.value_or(QString()) < b.symbol.value_or(QString());
    });
}

void CurrencyManagePresenterImpl::keepUserChoices(QList<Currency> &list)
{
    guarded("currency store",
        "keepUserChoices",
        [&] {
            CurrencyDao().keepStoredChoices(list);
            return true;
        },
        false);
}

bool CurrencyManagePresenterImpl::storeServerList(QList<Currency> list)
{
    return guarded("currency store",
        "storeServerList",
        [&] {
            CurrencyDao().saveAll(list);
            return true;
        },
        false);
}

void CurrencyManagePresenterImpl::setFetcherForTest(Fetcher f)
{
    // An empty function brings back the real request, as fetchServerList tests for one.
    fetcher() = std::move(f);
}
