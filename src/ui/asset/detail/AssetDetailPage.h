#pragma once
#include "bean/Asset.h"
#include "bean/billlist/AbsRangeBillList.h"
#include "ui/asset/AssetRefresh.h"
#include "ui/base/BasePage.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/widget/RefreshControls.h"

#include <QCoroTask>
#include <QFuture>
#include <QPointer>
#include <atomic>
#include <memory>
#include <utility>

class BillListView;
class KLAppBar;
class QPainter;

// The detail page of one asset: its balance and every bill that touches it (account, source or
// target), newest first and grouped. Local bills at once, the server page by page. The grouping,
// the header, the actions and the bottom bar belong to the page kinds; a debt's page adds its
// own on top of this base.
class AbsAssetDetailPage : public BasePage {
    Q_OBJECT
public:
    explicit AbsAssetDetailPage(const Asset &asset, QWidget *parent = nullptr);
    ~AbsAssetDetailPage() override;

    const Asset &asset() const { return m_asset; }
    AbsRangeBillList *billList() const { return m_billList.get(); }
    // How the stored bills come to the list: the newest `firstRead` of them first, then all of
    // them, of which the list shows rows a step of `rowsPerStep` at a time as the person scrolls
    // on (a long account has hundreds of thousands of rows). Tests make them small.
    struct Paging {
        int firstRead = 200;
        int rowsPerStep = 300;
    };
    static Paging paging;
    BillListView *listView() const { return m_view; }
    bool hasMore() const { return m_hasMore; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool showsLoadMore() const;
    qint64 pageIndex() const { return m_pageIndex; }

    // A refresh that goes to the server (forced, or the stamp is an hour old) supersedes one
    // under way on screen (the older answer is stored all the same); one that stays local only
    // rereads the stored bills.
    QCoro::Task<> doRefresh(bool force);
    QCoro::Task<> _doLoadMore();
    // Adopts a newer copy of the asset; true when it is this page's asset. A changed statement
    // day regroups the shown bills at once.
    bool _onChangeAsset(const Asset &asset);
    QString refreshTimeKey() const;

signals:
    void loaded();

protected:
    virtual std::unique_ptr<AbsRangeBillList> makeBillList(const Asset &asset) const = 0;
    // Groups drawn with their inflow and outflow (common and credit pages); otherwise the
    // common group row.
    virtual bool inOutGroups() const { return true; }
    virtual int headerHeight(int width) const;
    virtual void paintHeader(QPainter &p, const QRect &r) const;
    virtual void onHeaderClicked(const QPoint &pos, const QRect &r);
    virtual QList<QWidget *> getActions();
    // The app-bar refresh button, only where there is no pull-to-refresh (null there). The page
    // keeps it, so its spinner runs while a load is under way.
    QWidget *refreshAction();
    virtual QWidget *buildBottomActions() = 0;
    // A newer copy of the asset was adopted (from the server, an event or this page's own save).
    virtual void onAssetAdopted() {}

    page_events::EventMap initEventBus() override;
    void onStart() override;
    void rebuildRows();
    void rebuildBar();
    // The load-more footer changed: measured and painted again without making the list again.
    void refreshFooter();

    // The rows of a grouped list with the page's header and footer, and its groups drawn with
    // their inflow and outflow; made on any thread.
    struct Body {
        QList<BillListRow> rows;
        QList<std::shared_ptr<AbsBillGroup>> groups;
    };
    static Body bodyOf(const AbsRangeBillList &list, bool inOutGroups, const bill_item::RowOptions &options);
    void setBody(Body body);

private:
    void onRowClicked(int row, QPoint pos);
    void paintInOutGroup(QPainter &p, const QRect &r, int groupIndex) const;
    void showInOutDetails(int groupIndex, const QPoint &globalPos);
    // What the bill list's periods depend on: the statement day (-1 without credit data) and
    // whether that day belongs to its period (1) or not (0; -1 without credit data).
    static std::pair<qint64, qint64> groupingOf(const Asset &asset);
    // The server's first page with the account's bills waiting for sync: those stay as they are
    // here. pendingHere: some bill of the account waits for sync.
    static QList<Bill> mergedWithPending(const QString &uid, qint64 assetId, const QList<Bill> &server,
                                         bool &pendingHere);
    // Stores the account the answer carries, unless the stored one outranks it; what was stored.
    static std::optional<Asset> storeAnsweredAsset(const QString &uid, qint64 assetId,
                                                   const asset_refresh::LocalState &asked, bool pendingHere,
                                                   const std::optional<nlohmann::ordered_json> &reply);

    Asset m_asset;
    std::shared_ptr<AbsRangeBillList> m_billList;
    // The statement day and belonging flag the list was grouped by.
    std::pair<qint64, qint64> m_grouping{-1, -1};
    qint64 m_pageIndex = 0;
    bool m_firstLoad = true;
    bool m_hasMore = true;
    bool m_loadingMore = false;
    bool m_serverPending = true;
    bool m_serverLoaded = false;
    quint64 m_refreshNo = 0;
    // Counts the refreshes that asked the server for its first page again: only those make a
    // next page under way stale.
    quint64 m_pagingNo = 0;
    // The stored bills read, grouped and made into rows: the newest page first and at once when
    // asked (the first load), then all of them on a reading thread. Dropped when a later read or
    // the server's answer replaced the list; a reread keeps the rows shown and the scroll position.
    struct LocalPart;
    struct LocalRead;
    std::shared_ptr<LocalRead> startLocalRead(bool newestFirst);
    QCoro::Task<> loadLocal(bool newestFirst);
    void applyLocal(LocalPart part, std::pair<qint64, qint64> grouping);
    // Makes every local read under way stale; the number of the next one.
    quint64 supersedeLocal();
    quint64 m_localNo = 0;
    // m_localNo as the reading thread sees it: a read made stale before it starts reads nothing.
    std::shared_ptr<std::atomic<quint64>> m_localWanted;
    // The local read under way (0: none).
    quint64 m_localRunning = 0;
    // The first read, started as the page opens, for the first load to take over.
    std::shared_ptr<LocalRead> m_startedRead;
    bool m_serverLoadRunning = false; // the current refresh waits for the server's first page
    QList<std::shared_ptr<AbsBillGroup>> m_groups;
    BillListView *m_view = nullptr;
    QWidget *m_barHost = nullptr;
    QPointer<KLRefreshButton> m_refresh;
};

class CommonAssetDetailPage : public AbsAssetDetailPage {
    Q_OBJECT
public:
    explicit CommonAssetDetailPage(const Asset &asset, QWidget *parent = nullptr);

protected:
    std::unique_ptr<AbsRangeBillList> makeBillList(const Asset &asset) const override;
    QWidget *buildBottomActions() override;
};

class CreditAssetDetailPage : public AbsAssetDetailPage {
    Q_OBJECT
public:
    explicit CreditAssetDetailPage(const Asset &asset, QWidget *parent = nullptr);

protected:
    std::unique_ptr<AbsRangeBillList> makeBillList(const Asset &asset) const override;
    QWidget *buildBottomActions() override;
};

// The statement-period header texts of a group (tests read what a person sees).
namespace asset_detail {
struct GroupTexts {
    QString title, subTitle, inflow, outflow;
};
GroupTexts groupTexts(AbsBillGroup &group);
} // namespace asset_detail
