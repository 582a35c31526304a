#pragma once
#include "bean/filter/SortFilter.h"
#include "core/functions.h"
#include "core/network/APIResult.h"
#include "core/cycle/PlanStore.h"
#include "ui/home_page/HomeHooks.h"
#include "utils/logger.h"

#include <QCoroTask>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

// The load order of the two plan lists: the local table first; the server when the table is
// empty, its stamp is stale, or on every later refresh. A server list replaces the current
// user's cached rows. Sorting reads the local table only. Nothing is asked of the server for
// nobody logged in. The view gets the list, or nothing after a failure (it keeps what it shows).
template<typename T>
class PlanListPresenter {
public:
    struct Hooks {
        QString sortKey;
        QString stampKey;
        std::function<QList<T>(const QString &uid, const SortFilter &sort)> listLocal;
        std::function<void(const QString &uid, const QList<T> &list)> replaceLocal;
        std::function<QCoro::Task<APIResult<QList<T>>>(const QString &uid, const SortFilter &sort)> request;
    };
    using View = std::function<void(const std::optional<QList<T>> &list)>;

    PlanListPresenter(Hooks hooks, View view)
        : m_hooks(std::move(hooks))
        , m_view(std::move(view))
        , m_alive(std::make_shared<bool>(true))
        , m_sort(plan_store::readSort(m_hooks.sortKey))
    {
    }
    ~PlanListPresenter() { *m_alive = false; }

    const SortFilter &sortFilter() const { return m_sort; }
    void refreshLocal() { m_loadedOnce = false; }

    QCoro::Task<> loadList()
    {
        if (m_loadedOnce) {
            co_await loadFromAPI();
            co_return;
        }
        const QList<T> local = loadFromDB();
        m_view(local);
        m_loadedOnce = true;
        if (local.isEmpty() || functions::isExpired(m_hooks.stampKey, plan_store::kListInterval))
            co_await loadFromAPI();
    }

    QList<T> loadFromDB() const
    {
        try {
            return m_hooks.listLocal(home_hooks::userId(), m_sort);
        } catch (const std::exception &e) {
            logger::w(QStringLiteral("plan list read failed: ") + QString::fromUtf8(e.what()));
            return {};
        }
    }

    QCoro::Task<> loadFromAPI()
    {
        const QString uid = home_hooks::userId();
        if (!home_hooks::isLoggedIn() || uid.isEmpty()) {
            m_view(std::nullopt);
            co_return;
        }
        std::shared_ptr<bool> alive = m_alive;
        // What storing needs outlives the page: the answer is stored also when it closed meanwhile.
        const QString stampKey = m_hooks.stampKey;
        const auto replaceLocal = m_hooks.replaceLocal;
        const APIResult<QList<T>> r = co_await m_hooks.request(uid, m_sort);
        const bool answered = r.ec == 200 && r.data;
        if (answered && home_hooks::userId() == uid) {
            functions::recordExpire(stampKey);
            try {
                replaceLocal(uid, *r.data);
            } catch (const std::exception &e) {
                logger::w(QStringLiteral("plan list store failed: ") + QString::fromUtf8(e.what()));
            }
        }
        if (!*alive)
            co_return;
        if (!answered) {
            m_view(std::nullopt);
            co_return;
        }
        m_view(*r.data);
    }

    // A tap on column c: the same column flips the direction, another keeps it.
    void sortBy(qint64 column)
    {
        const bool asc = column == m_sort.column ? !m_sort.ascSort : m_sort.ascSort;
        sort(column, asc);
    }
    void sort(qint64 column, bool asc)
    {
        m_sort = SortFilter(column, asc);
        m_view(loadFromDB());
        plan_store::saveSort(m_hooks.sortKey, m_sort);
    }

private:
    Hooks m_hooks;
    View m_view;
    std::shared_ptr<bool> m_alive;
    SortFilter m_sort;
    bool m_loadedOnce = false;
};
