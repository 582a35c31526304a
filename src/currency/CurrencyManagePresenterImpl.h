#pragma once
#include "bean/Currency.h"

#include <QCoroTask>
#include <QList>
#include <functional>
#include <optional>

// The currency list store: the stored currencies (table currency3), the server's list with its
// prices, the user's choice of currencies in use and the 30-minute freshness of the prices.
// Everything is static; nothing here holds a view.
class CurrencyManagePresenterImpl {
public:
    static constexpr qint64 kRefreshIntervalMs = 1800000;
    static QString refreshStampKey() { return QStringLiteral("currency_list_refresh"); }

    // True when the stamp is missing or older than 30 minutes.
    static bool needRefreshData();
    static QCoro::Task<bool> needRefresh();
    // The stored currencies of type 1, ordered by sortList.
    static QCoro::Task<QList<Currency>> loadFromDB();
    // The server's list, stored (keeping the user's choices) and ordered; none when the
    // request failed (the request layer has shown its toast).
    static QCoro::Task<std::optional<QList<Currency>>> loadFromAPI();
    // The currencies the user chose (iscommon 1), ordered.
    static QCoro::Task<QList<Currency>> listSelected();
    // The same with the base currency in front when it is not among them: an account can always
    // be kept in the base currency.
    static QCoro::Task<QList<Currency>> listSelectedWithBase();
    // Stores the currency's choice (its iscommon).
    static QCoro::Task<> setSelect(Currency currency);
    // Chosen currencies first, then by code.
    static void sortList(QList<Currency> &list);

    // Gives every currency of the list the user's stored choice (iscommon 1 or -1); one sent
    // without a choice keeps the stored value, or 0.
    static void keepUserChoices(QList<Currency> &list);
    // Stores a server list as a whole, keeping the user's choices; false when the write failed.
    static bool storeServerList(QList<Currency> list);

    // Where the server list comes from (tests and the fake server set-up may replace it).
    using Fetcher = std::function<QCoro::Task<std::optional<QList<Currency>>>()>;
    static void setFetcherForTest(Fetcher fetcher);
    // Asks the server once: the list, or none when the request failed.
    static QCoro::Task<std::optional<QList<Currency>>> fetchServerList();
};
