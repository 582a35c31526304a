#include "ui/asset/detail/AssetDetailPage.h"

#include "bean/billlist/RangeBillListCredit.h"
#include "core/async/AwaitFuture.h"
#include "core/async/Detach.h"
#include "core/async/ReleaseOffThread.h"
#include "core/functions.h"
#include "core/network/api/BillAPI.h"
#include "core/network/parser/ServerCheck.h"
#include "core/sync/DataSyncer.h"
#include "currency/CurrencyHelper.h"
#include "database/AssetDao.h"
#include "database/BillDao.h"
#include "database/DBProvider.h"
#include "database/ReadWorker.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/asset/AssetHelper.h"
#include "ui/asset/AssetRefresh.h"
#include "ui/asset/InOutDetailsWidget.h"
#include "ui/asset/widget/AssetViews.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/bill/SubmitBillPage.h"
#include "ui/common/Decorations.h"
#include "ui/common/LayoutClear.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/common/billrow/BillPreviewSheet.h"
#include "ui/common/billrow/BillRowPainter.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/DeviceUtils.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace {
constexpr int kHeaderKind = 1;
constexpr int kFooterKind = 2;
constexpr int kGroupKindBase = 1000;
constexpr int kInOutGroupHeight = 72; // 12 above the card
constexpr qint64 kDetailIntervalMs = 3600000;

// The account's request carries none of this device's pending deletions, so the server still
// answers what they remove; those bills stay out of the list and the store until they are sent.
QList<Bill> answeredBills(const QString &uid, const QList<Bill> &bills)
{
    try {
        return BillDao().withoutDeletedHere(uid, bills);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("asset bills: pending deletions not read: ") + QString::fromUtf8(e.what()));
        return bills;
    }
}

// The stored bills of an account, newest first (limit >= 0: only so many), on a reading thread;
// none when they cannot be read. A read that `stop` ends throws BillDao::ReadStopped.
QList<BillPtr> readAssetBills(const QString &uid, qint64 assetId, int limit,
                              const std::function<bool()> &stop = {})
{
    try {
        return BillDao().listByAsset(uid, assetId, limit, stop);
    } catch (const BillDao::ReadStopped &) {
        throw;
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("asset bills not read: ") + QString::fromUtf8(e.what()));
        return {};
    }
}
} // namespace

namespace asset_detail {

GroupTexts groupTexts(AbsBillGroup &group)
{
    GroupTexts out;
    out.title = group.getTitle();
    if (auto *credit = dynamic_cast<BillGroupCredit *>(&group))
        out.subTitle = credit->getSubTitle();
    const QString sign = CurrencyHelper::getCommonCurrencySign();
    out.inflow = S::inflow() + QStringLiteral(": ") + date_utils::formatMoney(group.statSet.inflow(), -1, sign);
    out.outflow = S::outflow() + QStringLiteral(": ") + date_utils::formatMoney(group.statSet.outflow(), -1, sign);
    return out;
}

} // namespace asset_detail

std::pair<qint64, qint64> AbsAssetDetailPage::groupingOf(const Asset &asset)
{
    if (!asset.creditInfo)
        return {-1, -1};
    return {asset.creditInfo->statedate.value_or(-1), asset.creditInfo->statein.value_or(0) == 1 ? 1 : 0};
}

AbsAssetDetailPage::Paging AbsAssetDetailPage::paging;

// One part of a local read, made on the reading thread.
struct AbsAssetDetailPage::LocalPart {
    std::shared_ptr<AbsRangeBillList> list;
    Body body;
    int count = 0;
    bool read = false; // false: not read, a newer read or the server's answer came first
};

// A local read under way. A result nobody took is freed off the interface thread.
struct AbsAssetDetailPage::LocalRead {
    quint64 no = 0;
    bool newestFirst = false; // the newest page was read and shown as the read started
    bool whole = false;       // ... and it held every bill
    // Every bill, read beside the reading thread, so the newest page of a page opened meanwhile
    // does not wait behind it.
    std::function<QFuture<LocalPart>()> readAll;
    QFuture<LocalPart> all;
    ~LocalRead()
    {
        async::releaseOffThread(std::move(all));
        async::releaseOffThread(std::move(readAll));
    }
};

AbsAssetDetailPage::AbsAssetDetailPage(const Asset &asset, QWidget *parent)
    : BasePage(parent), m_asset(asset), m_localWanted(std::make_shared<std::atomic<quint64>>(0))
{
    setObjectName(QStringLiteral("assetDetailPage"));
    m_grouping = groupingOf(asset);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_barHost = new QWidget(this);
    auto *barCol = new QVBoxLayout(m_barHost);
    barCol->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_barHost);
    m_view = new BillListView(this);
    m_view->setObjectName(QStringLiteral("assetBillList"));
    m_view->model()->rowOptions.showDate = true;
    m_view->model()->rowOptions.inAssetList = true;
    m_view->delegate()->headerHeight = [this](int kind, int width) {
        if (kind == kHeaderKind)
            return headerHeight(width);
        if (kind == kFooterKind)
            return showsLoadMore() ? 12 + 40 + 64 : 64;
        return kInOutGroupHeight;
    };
    m_view->delegate()->headerPainter = [this](QPainter &p, const QRect &r, int kind) {
        if (kind == kHeaderKind) {
            paintHeader(p, r);
        } else if (kind == kFooterKind) {
            if (!showsLoadMore())
                return;
            const Theme &t = AppTheme::current();
            const QRect button(r.left(), r.top() + 12, r.width(), 40);
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(t.cardColor);
            p.drawRoundedRect(button, 8, 8);
            p.setPen(t.secondary);
            p.setFont(pixelFont(14));
            p.drawText(button, Qt::AlignCenter, m_loadingMore ? QStringLiteral("…") : S::common_load_more());
            p.restore();
        } else if (kind >= kGroupKindBase) {
            paintInOutGroup(p, r, kind - kGroupKindBase);
        }
    };
    connect(m_view, &BillListView::rowClicked, this, &AbsAssetDetailPage::onRowClicked);
    col->addWidget(m_view, 1);
}

AbsAssetDetailPage::~AbsAssetDetailPage()
{
    // The list of a long account is freed on the reading thread (the rows go with the model).
    supersedeLocal();
    async::releaseOffThread(std::move(m_billList));
}

void AbsAssetDetailPage::rebuildBar()
{
    QLayout *l = m_barHost->layout();
    base::clearLayout(l);
    KLAppBar::Options o;
    o.title = m_asset.name.value_or(QString());
    o.actions = getActions();
    o.scrollToTopTarget = m_view;
    l->addWidget(new KLAppBar(o));
}

void AbsAssetDetailPage::onStart()
{
    m_billList = makeBillList(m_asset);
    rebuildBar();
    if (QWidget *bottom = buildBottomActions()) {
        auto *wrap = new QWidget(this);
        auto *row = new QHBoxLayout(wrap);
        row->setContentsMargins(12, 8, 12, 12);
        row->addWidget(bottom);
        static_cast<QVBoxLayout *>(layout())->addWidget(wrap);
    }
    rebuildRows();
    // The newest page is in the first paint; every bill follows from a reading thread.
    m_startedRead = startLocalRead(true);
    QPointer<AbsAssetDetailPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            async::startDetached(self->doRefresh(false), "asset detail load");
    });
}

QList<QWidget *> AbsAssetDetailPage::getActions()
{
    QList<QWidget *> out;
    QPointer<AbsAssetDetailPage> self(this);
    if (QWidget *refresh = refreshAction())
        out << refresh;
    auto *edit = KLAppBar::buildSimpleBarAction(
        [self] {
            if (self)
                AssetHelper::gotoEdit(self, self->m_asset);
        },
        KIcon::None, S::common_edit());
    edit->setObjectName(QStringLiteral("detailEditAction"));
    out << edit;
    auto *more = KLAppBar::buildSimpleBarAction(
        [self] {
            if (!self)
                return;
            auto sheetRef = std::make_shared<QPointer<QWidget>>();
            QWidget *sheet = asset_item::buildAssetInfoSheet(self, self->m_asset, [self, sheetRef] {
                if (*sheetRef)
                    closeOverlayOf(*sheetRef);
                if (self)
                    AssetHelper::deleteAsset(self, self->m_asset, [self] {
                        if (self)
                            base::popPage(self);
                    });
            });
            *sheetRef = sheet;
            base::showSheet(self, sheet);
        },
        KIcon::None, S::common_more());
    more->setObjectName(QStringLiteral("detailMoreAction"));
    out << more;
    return out;
}

QWidget *AbsAssetDetailPage::refreshAction()
{
    if (DeviceUtils::isRefreshIndicatorEnabled())
        return nullptr;
    QPointer<AbsAssetDetailPage> self(this);
    auto *refresh = new KLRefreshButton(KLRefreshButton::Style::AppBar, [self] {
        if (self)
            async::startDetached(self->doRefresh(true), "asset detail refresh");
    });
    refresh->setObjectName(QStringLiteral("detailRefreshButton"));
    // A bar rebuilt during a load takes the spinner over.
    if (m_refresh && m_refresh->isRefreshing())
        refresh->startRefresh();
    m_refresh = refresh;
    return refresh;
}

bool AbsAssetDetailPage::showsLoadMore() const
{
    return m_hasMore && !m_serverPending && m_billList && !m_billList->itemList.isEmpty() && m_serverLoaded;
}

AbsAssetDetailPage::Body AbsAssetDetailPage::bodyOf(const AbsRangeBillList &list, bool inOutGroups,
                                                    const bill_item::RowOptions &options)
{
    Body out;
    BillListRow header;
    header.kind = BillListRow::Header;
    header.headerKind = kHeaderKind;
    out.rows.reserve(list.itemList.size() + 2);
    out.rows.append(header);
    out.rows.append(BillListModel::rowsOf(list));
    BillListRow footer;
    footer.kind = BillListRow::Header;
    footer.headerKind = kFooterKind;
    out.rows.append(footer);
    for (BillListRow &r : out.rows) {
        if (r.kind == BillListRow::BillRow) {
            // Measured here, so a list made on a worker is laid out without measuring each bill.
            r.height = bill_item::billRowHeight(r.bill.get(), options);
        } else if (r.kind == BillListRow::Group && inOutGroups) {
            r.kind = BillListRow::Header;
            r.headerKind = kGroupKindBase + int(out.groups.size());
            out.groups.append(r.group);
        }
    }
    return out;
}

void AbsAssetDetailPage::setBody(Body body)
{
    m_groups = std::move(body.groups);
    // A list made again keeps at least the rows shown before, so the scroll position holds.
    BillListModel *model = m_view->model();
    const int shown = qMax(paging.rowsPerStep, model->size());
    model->setRows(std::move(body.rows), shown, paging.rowsPerStep);
}

void AbsAssetDetailPage::refreshFooter()
{
    // Only when the list shows its end; the footer is measured when it comes into the list.
    const BillListModel *model = m_view->model();
    if (model->size() > 0 && model->size() == model->total())
        m_view->rowHeightChanged(model->size() - 1);
    m_view->canvas()->update();
}

void AbsAssetDetailPage::rebuildRows()
{
    setBody(m_billList ? bodyOf(*m_billList, inOutGroups(), m_view->model()->rowOptions) : Body{});
}

QString AbsAssetDetailPage::refreshTimeKey() const
{
    return QStringLiteral("time_last_refresh_asset_detail_") + QString::number(m_asset.assetId.value_or(-1));
}

quint64 AbsAssetDetailPage::supersedeLocal()
{
    m_localWanted->store(++m_localNo);
    return m_localNo;
}

std::shared_ptr<AbsAssetDetailPage::LocalRead> AbsAssetDetailPage::startLocalRead(bool newestFirst)
{
    auto read = std::make_shared<LocalRead>();
    read->no = supersedeLocal();
    const QString uid = home_hooks::userId();
    const qint64 assetId = m_asset.assetId.value_or(-1);
    const bool inOut = inOutGroups();
    bill_item::RowOptions options = m_view->model()->rowOptions;
    options.viewer = uid; // the rows' heights are made on the reading thread
    const auto wanted = m_localWanted;
    const quint64 no = read->no;
    // Grouped and made into rows there too: for a long list that is most of the work.
    auto part = [uid, assetId, inOut, options, wanted, no](std::shared_ptr<AbsRangeBillList> list,
                                                           int limit) {
        LocalPart out;
        if (wanted->load() != no)
            return out;
        // A read nobody wants any more (the page closed or read again, the file closing) ends
        // between slices of rows and between its steps, so it holds no thread for long.
        const auto stopped = [wanted, no] { return wanted->load() != no || DBProvider::db().isClosing(); };
        QList<BillPtr> bills;
        try {
            bills = readAssetBills(uid, assetId, limit, stopped);
        } catch (const BillDao::ReadStopped &) {
            return out;
        }
        if (stopped())
            return out;
        list->refresh(bills);
        if (stopped())
            return out;
        out.body = bodyOf(*list, inOut, options);
        out.list = std::move(list);
        out.count = int(bills.size());
        out.read = true;
        return out;
    };
    read->readAll = [part, list = std::shared_ptr<AbsRangeBillList>(makeBillList(m_asset))] {
        return read_worker::runAside([part, list]() mutable { return part(std::move(list), -1); });
    };
    if (newestFirst) {
        // Read here: a page of bills along the account's indexes takes a millisecond or two, less
        // than the hop to a reading thread and back, and the page never shows empty first.
        LocalPart first = part(std::shared_ptr<AbsRangeBillList>(makeBillList(m_asset)), paging.firstRead);
        read->newestFirst = true;
        // A newest page short of its limit holds every bill.
        read->whole = first.read && first.count < paging.firstRead;
        if (first.read)
            applyLocal(std::move(first), m_grouping);
    }
    return read;
}

void AbsAssetDetailPage::applyLocal(LocalPart part, std::pair<qint64, qint64> grouping)
{
    logger::d(QStringLiteral("========加载缓存 ") + QString::number(part.count));
    std::shared_ptr<AbsRangeBillList> old = std::exchange(m_billList, part.list);
    if (grouping != m_grouping) {
        // The statement day changed meanwhile: grouped again by the new one.
        m_billList = makeBillList(m_asset);
        m_billList->refresh(part.list->billList);
        async::releaseOffThread(std::move(part));
        rebuildRows();
    } else {
        setBody(std::move(part.body));
    }
    async::releaseOffThread(std::move(old));
}

QCoro::Task<> AbsAssetDetailPage::loadLocal(bool newestFirst)
{
    QPointer<AbsAssetDetailPage> self(this);
    std::shared_ptr<LocalRead> read = std::exchange(m_startedRead, {});
    if (!read || read->no != m_localNo || read->newestFirst != newestFirst)
        read = startLocalRead(newestFirst);
    const quint64 no = read->no;
    m_localRunning = no;
    const std::pair<qint64, qint64> grouping = m_grouping;
    if (read->whole) {
        m_localRunning = 0;
        m_firstLoad = false;
        co_return;
    }
    read->all = read->readAll();
    LocalPart all = co_await awaitFuture(read->all);
    if (!self || m_localNo != no) {
        // Hundreds of thousands of rows nobody shows: freed elsewhere.
        async::releaseOffThread(std::move(all));
        co_return;
    }
    if (all.read)
        applyLocal(std::move(all), grouping);
    m_localRunning = 0;
    m_firstLoad = false;
}

QCoro::Task<> AbsAssetDetailPage::doRefresh(bool force)
{
    QPointer<AbsAssetDetailPage> self(this);
    const bool toServer =
        home_hooks::isLoggedIn() && (force || functions::isExpired(refreshTimeKey(), kDetailIntervalMs));
    if (!toServer && m_serverLoadRunning) {
        // The server's answer under way is merged with what is stored when it comes; a local
        // reload must not make it stale (it would be dropped, unstored and unstamped).
        async::startDetached(loadLocal(false), "asset detail reread");
        co_return;
    }
    const quint64 no = ++m_refreshNo;
    auto current = [&] { return self && self->m_refreshNo == no; };
    if (m_refresh)
        m_refresh->startRefresh();
    auto stop = [&] {
        if (current() && self->m_refresh)
            self->m_refresh->stopRefresh();
    };
    const QString uid = home_hooks::userId();
    const qint64 assetId = m_asset.assetId.value_or(-1);
    const QString stampKey = refreshTimeKey();
    if (m_firstLoad) {
        co_await loadLocal(true);
        if (!current())
            co_return;
    } else if (!force && toServer) {
        // Shown while the server is asked; its answer replaces it.
        async::startDetached(loadLocal(false), "asset detail reread");
    } else if (!force) {
        co_await loadLocal(false);
        if (!current())
            co_return;
    }
    // The server holds nothing for nobody.
    if (!toServer) {
        stop();
        emit loaded();
        co_return;
    }
    m_pageIndex = 0;
    ++m_pagingNo;
    m_serverLoadRunning = true;
    // The answer is stored over the account's synchronised bills: no sync pass may end between
    // the request and storing it (an edit it confirmed would get the older copy back).
    SyncPass pass = co_await DataSyncer::instance().acquirePass();
    APIResult<QList<Bill>> r;
    asset_refresh::LocalState asked;
    // Logged out (or in as someone else) while waiting for the slot: nothing is asked for that
    // session, and the load ends as a failed one.
    if (current() && home_hooks::userId() == uid) {
        asked = asset_refresh::localState(uid);
        r = co_await BillAPI().listByAsset(uid, assetId, 0);
    }
    // The answer is stored whether or not a later refresh began or the page is still there; a
    // stale one only stays off the screen.
    const bool answered = r.isSuccess() && home_hooks::userId() == uid;
    QList<Bill> server;
    QList<Bill> merged;
    std::optional<Asset> answeredAsset;
    if (answered) {
        server = answeredBills(uid, r.data.value_or(QList<Bill>()));
        bool pendingHere = false;
        merged = mergedWithPending(uid, assetId, server, pendingHere);
        answeredAsset = storeAnsweredAsset(uid, assetId, asked, pendingHere, r.json);
        try {
            BillDao().saveAll(server);
        } catch (const std::exception &e) {
            logger::w(QStringLiteral("asset bills not stored: ") + QString::fromUtf8(e.what()));
        }
        functions::recordExpire(stampKey);
    }
    pass.reset();
    if (!current())
        co_return;
    m_serverLoadRunning = false;
    stop();
    if (!answered) {
        m_serverPending = false;
        refreshFooter();
        emit loaded();
        co_return;
    }
    m_pageIndex = 1;
    m_hasMore = r.hasmore.value_or(false);
    supersedeLocal();
    m_billList->refresh(toBillPtrs(std::move(merged)));
    if (answeredAsset) {
        _onChangeAsset(*answeredAsset);
        rebuildBar();
    }
    m_serverPending = false;
    m_serverLoaded = true;
    rebuildRows();
    emit loaded();
}

QList<Bill> AbsAssetDetailPage::mergedWithPending(const QString &uid, qint64 assetId, const QList<Bill> &server,
                                                  bool &pendingHere)
{
    // Bills changed here and not yet synchronised stay as they are here; deleted ones stay gone.
    QList<Bill> merged;
    QSet<qint64> seen;
    QSet<qint64> localOnly;
    pendingHere = false;
    try {
        // "status != 1" as the pending-rows index states it: only those rows are read.
        for (const Bill &b :
             BillDao().listAll(QStringList{QStringLiteral("userid=?"), QStringLiteral("status != 1")}, {uid},
                               std::nullopt, false)) {
            if (!b.id)
                continue;
            const bool touches = b.assetid == assetId || b.fromid == assetId || b.targetid == assetId;
            pendingHere = pendingHere || touches;
            localOnly.insert(*b.id);
            if (b.status.value_or(1) == 2 && touches && !seen.contains(*b.id)) {
                merged.append(b);
                seen.insert(*b.id);
            }
        }
    } catch (const std::exception &) {
    }
    for (const Bill &b : server) {
        if (b.id && (seen.contains(*b.id) || localOnly.contains(*b.id)))
            continue;
        if (b.id)
            seen.insert(*b.id);
        merged.append(b);
    }
    return merged;
}

std::optional<Asset> AbsAssetDetailPage::storeAnsweredAsset(const QString &uid, qint64 assetId,
                                                            const asset_refresh::LocalState &asked,
                                                            bool pendingHere,
                                                            const std::optional<nlohmann::ordered_json> &reply)
{
    // While bills of this account wait for sync, the server's account lacks what they moved:
    // the stored one, which has it, stays until they are sent.
    if (pendingHere || !reply || !reply->is_object() || !reply->contains("asset"))
        return std::nullopt;
    try {
        std::optional<Asset> a = Asset::fromJson((*reply)["asset"]);
        if (!a)
            return std::nullopt;
        server_check::acceptOne(a);
        const QList<Asset> merged = balance::server_balances::merged(uid, {*a}, asked);
        if (merged.size() != 1 || merged.front().assetId != assetId)
            return std::nullopt;
        AssetDao().insertOrReplace(merged.front());
        return merged.front();
    } catch (const std::exception &) {
        // An entry that does not read as an asset, or holds no money an account can, is ignored.
        return std::nullopt;
    }
}

QCoro::Task<> AbsAssetDetailPage::_doLoadMore()
{
    QPointer<AbsAssetDetailPage> self(this);
    if (m_loadingMore)
        co_return;
    m_loadingMore = true;
    m_view->canvas()->update();
    const quint64 pagingNo = m_pagingNo;
    const QString uid = home_hooks::userId();
    // Stored like the first page: no sync pass ends between the request and storing it.
    SyncPass pass = co_await DataSyncer::instance().acquirePass();
    if (!self)
        co_return;
    APIResult<QList<Bill>> r;
    // A refresh that restarted the paging, or another session, meanwhile: nothing is asked.
    if (pagingNo == m_pagingNo && home_hooks::userId() == uid)
        r = co_await BillAPI().listByAsset(uid, m_asset.assetId.value_or(-1), m_pageIndex);
    if (!self)
        co_return;
    m_loadingMore = false;
    // A refresh that went to the server meanwhile restarted the paging and owns the list now;
    // a local reread did not, and the page is appended to what it shows.
    if (!r.isSuccess() || pagingNo != m_pagingNo) {
        refreshFooter();
        co_return;
    }
    m_pageIndex += 1;
    m_hasMore = r.hasmore.value_or(false);
    const QList<Bill> page = answeredBills(uid, r.data.value_or(QList<Bill>()));
    QSet<qint64> shown;
    for (const BillPtr &b : std::as_const(m_billList->billList))
        if (b->id)
            shown.insert(*b->id);
    QList<Bill> fresh;
    for (const Bill &b : page)
        if (!b.id || !shown.contains(*b.id))
            fresh.append(b);
    // A local reread under way would not have the page: it is read again once the page is stored.
    const bool rereadUnderWay = m_localRunning != 0 && m_localRunning == m_localNo;
    supersedeLocal();
    m_billList->append(toBillPtrs(std::move(fresh)));
    rebuildRows();
    try {
        BillDao().saveAll(page);
    } catch (const std::exception &) {
    }
    if (rereadUnderWay)
        async::startDetached(loadLocal(false), "asset detail reread");
    pass.reset();
    emit loaded();
}

bool AbsAssetDetailPage::_onChangeAsset(const Asset &asset)
{
    if (!asset.assetId || asset.assetId != m_asset.assetId)
        return false;
    Asset next = asset;
    next.installmentList = m_asset.installmentList;
    m_asset = next;
    // The list groups by its own copy of the card: regroup when the statement day or whether
    // that day belongs to its period changed.
    const auto grouping = groupingOf(m_asset);
    if (grouping != m_grouping && m_billList) {
        m_grouping = grouping;
        const QList<BillPtr> bills = m_billList->billList;
        m_billList = makeBillList(m_asset);
        m_billList->refresh(bills);
    }
    onAssetAdopted();
    return true;
}

page_events::EventMap AbsAssetDetailPage::initEventBus()
{
    QPointer<AbsAssetDetailPage> self(this);
    auto reload = [self](const QVariant &) {
        if (self)
            async::startDetached(self->doRefresh(false), "asset detail reload");
    };
    page_events::EventMap map;
    map << qMakePair(QStringLiteral("asset.submit"), page_events::Handler([self](const QVariant &arg) {
                         if (!self)
                             return;
                         const std::optional<Asset> a = AssetHelper::assetOfEvent(arg);
                         const auto grouping = self->m_grouping;
                         if (a && self->_onChangeAsset(*a)) {
                             self->rebuildBar();
                             // Only a regrouped list is made again; otherwise the header changed.
                             if (self->m_grouping != grouping)
                                 self->rebuildRows();
                             else
                                 self->m_view->rowHeightChanged(0);
                         }
                     }));
    map << qMakePair(QStringLiteral("asset.detail_change_single"), page_events::Handler([self](const QVariant &arg) {
                         if (!self)
                             return;
                         const std::optional<Asset> a = AssetHelper::assetOfEvent(arg);
                         if (a && self->_onChangeAsset(*a))
                             async::startDetached(self->doRefresh(false), "asset detail reload");
                     }));
    map << qMakePair(QStringLiteral("bill.on_sync_success"), page_events::Handler(reload));
    map << qMakePair(QStringLiteral("bill.add"), page_events::Handler(reload));
    map << qMakePair(QStringLiteral("bill.edit"), page_events::Handler(reload));
    return map;
}

int AbsAssetDetailPage::headerHeight(int) const
{
    const bool credit = m_asset.type.value_or(0) == 2;
    int h = 12 + 24 + 20 + 36 + 16;
    if (credit && m_asset.getInstallMoney() > 0)
        h += 24;
    if (credit)
        h += 56;
    return h;
}

void AbsAssetDetailPage::paintHeader(QPainter &p, const QRect &r) const
{
    const Theme &t = AppTheme::current();
    const QRect card = r.adjusted(0, 12, 0, 0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(t.cardColor);
    p.drawRoundedRect(card, 8, 8);
    const bool credit = m_asset.type.value_or(0) == 2;
    const double shown = m_asset.getMoneyWithInstalment();
    QString label = QStringLiteral("余额");
    QColor labelColor = t.hintColor;
    if (credit) {
        if (shown == 0) {
            label = S::asset_credit_no_debt();
        } else if (shown > 0) {
            label = S::asset_credit_over();
            labelColor = t.secondary;
        } else {
            label = S::account_credit_debt();
        }
    }
    const QString sign = CurrencyHelper::getAssetSign(&m_asset);
    int y = card.top() + 20;
    p.setFont(pixelFont(12));
    p.setPen(labelColor);
    p.drawText(QRect(card.left(), y, card.width(), 18), Qt::AlignCenter, label);
    y += 22;
    p.setFont(pixelFont(26, 700));
    p.setPen(t.textMain);
    p.drawText(QRect(card.left(), y, card.width(), 36), Qt::AlignCenter, date_utils::formatMoney(shown, -1, sign));
    y += 40;
    if (credit && m_asset.getInstallMoney() > 0) {
        p.setFont(pixelFont(12));
        p.setPen(t.secondary);
        p.drawText(QRect(card.left(), y, card.width(), 20), Qt::AlignCenter,
                   QStringLiteral("含 -") + date_utils::formatMoney(m_asset.getInstallMoney(), -1, sign)
                       + QStringLiteral(" 分期 ›"));
        y += 24;
    }
    if (credit) {
        const double limit = m_asset.creditInfo ? m_asset.creditInfo->limit.value_or(-1) : -1;
        const qint64 state = m_asset.creditInfo ? m_asset.creditInfo->statedate.value_or(-1) : -1;
        const qint64 pay = m_asset.creditInfo ? m_asset.creditInfo->paydate.value_or(-1) : -1;
        const QList<QPair<QString, QString>> cols{
            {S::account_credit_limit(), limit > 0 ? date_utils::formatMoney(limit, -1, sign) : QString()},
            {S::account_state_date(), state > 0 ? date_utils::twoDigits(state) : QString()},
            {S::account_pay_date(), pay > 0 ? date_utils::twoDigits(pay) : QString()}};
        const int w = card.width() / 3;
        for (int i = 0; i < 3; ++i) {
            const QRect c(card.left() + i * w, y + 4, w, 44);
            p.setFont(pixelFont(12));
            p.setPen(t.textSubtitle);
            p.drawText(QRect(c.left(), c.top(), c.width(), 18), Qt::AlignCenter, cols[i].first);
            if (cols[i].second.isEmpty()) {
                p.setFont(pixelFont(13));
                p.setPen(t.hintColor);
                p.drawText(QRect(c.left(), c.top() + 20, c.width(), 22), Qt::AlignCenter, S::common_not_set());
            } else {
                p.setFont(pixelFont(16, 700));
                p.setPen(t.textMain);
                p.drawText(QRect(c.left(), c.top() + 20, c.width(), 22), Qt::AlignCenter, cols[i].second);
            }
        }
    }
    p.restore();
}

void AbsAssetDetailPage::onHeaderClicked(const QPoint &pos, const QRect &)
{
    const bool credit = m_asset.type.value_or(0) == 2;
    if (credit && m_asset.getInstallMoney() > 0 && pos.y() >= 12 + 20 + 22 + 40 && pos.y() < 12 + 20 + 22 + 40 + 24)
        base::gotoPage(this, home_hooks::makePage(QStringLiteral("install_repeat"), S::a11_repeattask_installment(),
                                                  {{QStringLiteral("tab"), 0}}));
}

void AbsAssetDetailPage::paintInOutGroup(QPainter &p, const QRect &r, int groupIndex) const
{
    if (groupIndex < 0 || groupIndex >= m_groups.size())
        return;
    const Theme &t = AppTheme::current();
    const asset_detail::GroupTexts texts = asset_detail::groupTexts(*m_groups[groupIndex]);
    const QRect card = r.adjusted(0, 12, 0, 0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(t.cardColor);
    p.drawPath(base::roundedPath(QRectF(card), base::buildRoundCorner(true)));
    const int left = card.left() + 16;
    const bool sub = !texts.subTitle.isEmpty();
    p.setFont(pixelFont(15, 700));
    p.setPen(t.textMain);
    p.drawText(QRect(left, card.top() + (sub ? 8 : 0), card.width() / 2, sub ? 24 : card.height()),
               Qt::AlignLeft | Qt::AlignVCenter, texts.title);
    if (sub) {
        p.setFont(pixelFont(11));
        p.setPen(t.textSubtitle);
        p.drawText(QRect(left, card.top() + 32, card.width() / 2, 18), Qt::AlignLeft | Qt::AlignVCenter, texts.subTitle);
    }
    p.setFont(pixelFont(12));
    p.setPen(t.textSubtitle);
    const QRect right(card.left() + card.width() / 3, card.top() + 8, card.width() * 2 / 3 - 16, 20);
    p.drawText(right, Qt::AlignRight | Qt::AlignVCenter, texts.inflow);
    p.drawText(right.translated(0, 22), Qt::AlignRight | Qt::AlignVCenter, texts.outflow);
    p.setPen(QPen(t.dividerColor, 0.5));
    p.drawLine(QPointF(card.left() + 16, card.bottom() + 0.5), QPointF(card.right() - 16, card.bottom() + 0.5));
    p.restore();
}

void AbsAssetDetailPage::showInOutDetails(int groupIndex, const QPoint &globalPos)
{
    if (groupIndex >= 0 && groupIndex < m_groups.size())
        (new InOutDetailsWidget(m_groups[groupIndex]->statSet, this))->popup(globalPos);
}

void AbsAssetDetailPage::onRowClicked(int row, QPoint pos)
{
    const BillListModel *m = m_view->model();
    if (row < 0 || row >= m->size())
        return;
    const BillListRow &r = m->row(row);
    if (r.kind == BillListRow::BillRow && r.bill) {
        BillPreviewSheet::show(this, *r.bill);
        return;
    }
    if (r.kind != BillListRow::Header)
        return;
    if (r.headerKind == kHeaderKind) {
        onHeaderClicked(pos, {});
    } else if (r.headerKind == kFooterKind) {
        if (showsLoadMore() && pos.y() >= 12 && pos.y() < 52)
            async::startDetached(_doLoadMore(), "asset detail more");
    } else if (r.headerKind >= kGroupKindBase) {
        const QPoint global = m_view->canvas()->mapToGlobal(QPoint(0, m_view->rowTop(row) + kInOutGroupHeight));
        showInOutDetails(r.headerKind - kGroupKindBase, global);
    }
}

// ---- page kinds

CommonAssetDetailPage::CommonAssetDetailPage(const Asset &asset, QWidget *parent) : AbsAssetDetailPage(asset, parent) {}

std::unique_ptr<AbsRangeBillList> CommonAssetDetailPage::makeBillList(const Asset &asset) const
{
    return std::make_unique<RangeBillListMonth>(asset);
}

QWidget *CommonAssetDetailPage::buildBottomActions()
{
    auto *b = new KitButton(S::add_new_bill());
    b->setObjectName(QStringLiteral("detailAddBill"));
    b->setLeadingIcon(KIcon::Add);
    b->setMinHeight(44);
    QPointer<CommonAssetDetailPage> self(this);
    connect(b, &KitButton::activated, this, [self] {
        if (!self)
            return;
        SubmitBillArgs args;
        args.initAssetId = self->asset().assetId;
        SubmitBillPage::open(self, args);
    });
    return b;
}

CreditAssetDetailPage::CreditAssetDetailPage(const Asset &asset, QWidget *parent) : AbsAssetDetailPage(asset, parent) {}

std::unique_ptr<AbsRangeBillList> CreditAssetDetailPage::makeBillList(const Asset &asset) const
{
    return std::make_unique<RangeBillListCredit>(asset);
}

QWidget *CreditAssetDetailPage::buildBottomActions()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    QPointer<CreditAssetDetailPage> self(this);
    auto *add = new KitButton(S::add_new_bill());
    add->setObjectName(QStringLiteral("detailAddBill"));
    add->setLeadingIcon(KIcon::Add);
    add->setMinHeight(44);
    connect(add, &KitButton::activated, this, [self] {
        if (!self)
            return;
        SubmitBillArgs args;
        args.initAssetId = self->asset().assetId;
        SubmitBillPage::open(self, args);
    });
    auto *repay = new KitButton(S::tranfser_credit_simple());
    repay->setObjectName(QStringLiteral("detailRepay"));
    repay->setMinHeight(44);
    connect(repay, &KitButton::activated, this, [self] {
        if (!self)
            return;
        SubmitBillArgs args;
        args.initType = 2;
        args.transferInAssetId = self->asset().assetId;
        SubmitBillPage::open(self, args);
    });
    row->addWidget(add, 1);
    row->addWidget(repay, 1);
    return box;
}
