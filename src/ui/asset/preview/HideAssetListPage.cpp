/*
 * Shows the assets stored with status 2 and switches between the list and an empty view with a
 * link to the guide. Start, the two bus events and the user's refresh all end in _doRefresh(),
 * which hands the reading, the expiry check and the display to asset_refresh::loadList() as
 * callbacks. Results reach the screen through _updateList(), which keeps the stat, the list, the
 * visible view and the help button in step. Loads run as coroutines and may outlast the page, so
 * they check a QPointer before touching it.
 */
#include "ui/asset/preview/HideAssetListPage.h"

#include "core/async/Detach.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/api/AssetAPI.h"
#include "database/AssetDao.h"
#include "deploy_config.h"
#include "texts/S.h"
#include "ui/asset/AssetHelper.h"
#include "ui/asset/AssetRefresh.h"
#include "ui/asset/preview/AssetListView.h"
#include "ui/base/LoadRuns.h"
#include "ui/base/Overlay.h"
#include "ui/base/WebPage.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/common/HiddenListEmpty.h"
#include "utils/DeviceUtils.h"
#include "utils/logger.h"

#include <QLabel>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>


HideAssetListPage::HideAssetListPage(QWidget *parent) : BasePage(parent)
{
    setObjectName(QStringLiteral("hideAssetListPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QPointer<HideAssetListPage> self(this);
    AssetListView::Options o;
    // With folding off, each asset row is shown whatever the visible flag of its item says.
    o.withTopHeader = false;
    o.withDebtCards = false;
    o.foldable = false;
    o.withInstallment = false;
    o.showHiddenRows = true;
    m_list = new AssetListView(o, this);
    m_list->setObjectName(QStringLiteral("hiddenAssetListView"));
    AssetListView::Actions a = AssetHelper::listActions(this);
    // Replaces the hide action of the shared set before the set is handed over; here it toggles
    // the asset's visibility.
    a.onHide = [self](const Asset &asset) {
        if (self)
            async::startDetached(AssetHelper::toggleVisible(self, asset), "show asset");
    };
    m_list->setActions(a);

    KLAppBar::Options bar;
    bar.title = S::asset_title_hide();
    bar.scrollToTopTarget = m_list;
    // The button exists only where the refresh indicator is disabled. Otherwise m_refresh stays
    // null, which _doRefresh() allows for.
    if (!DeviceUtils::isRefreshIndicatorEnabled()) {
        auto *refresh = new KLRefreshButton(KLRefreshButton::Style::AppBar, [self] {
            if (self)
                async::startDetached(self->_refreshByUser(), "hidden assets refresh");
        });
        m_refresh = refresh;
        bar.actions << refresh;
    }
    m_help = KLAppBar::buildHelpAction([self] {
        if (self)
            self->_openGuide();
    });
    m_help->setObjectName(QStringLiteral("hiddenHelpAction"));
    // Appears together with the list. While the list is empty, the empty view offers the guide
    // instead.
    m_help->setVisible(false);
    bar.actions << m_help;
    col->addWidget(new KLAppBar(bar, this));
    auto *host = new QWidget(this);
    m_stack = new QStackedLayout(host);
    m_stack->addWidget(m_list);
    m_empty = new HiddenListEmpty(
        QStringLiteral("hiddenAssetsEmpty"), QStringLiteral("暂无隐藏资产"),
        QStringLiteral("<u>什么是隐藏资产？</u>"), [](const Theme &t) { return t.hintColor; },
        [self] {
            if (self)
                self->_openGuide();
        });
    m_stack->addWidget(m_empty);
    col->addWidget(host, 1);
    // The list points at the page's own stat, so a change of it shows only after another
    // setStat().
    m_list->setStat(&stat);
    m_stack->setCurrentWidget(m_empty);
}

bool HideAssetListPage::showsEmptyView() const { return m_stack->currentWidget() == m_empty; }

// Both events trigger an unforced reload, so the server is asked only when the stored list is due.
page_events::EventMap HideAssetListPage::initEventBus()
{
    QPointer<HideAssetListPage> self(this);
    page_events::EventMap map;
    map << qMakePair(QStringLiteral("asset.refresh_local"), page_events::Handler([self](const QVariant &) {
                         logger::d(QStringLiteral("刷新本地资产列表 LOCAL"));
                         if (self)
                             self->_autoRefresh();
                     }));
    map << qMakePair(QStringLiteral("asset.submit"), page_events::Handler([self](const QVariant &) {
                         if (self)
                             self->_autoRefresh();
                     }));
    return map;
}

void HideAssetListPage::onStart()
{
    QPointer<HideAssetListPage> self(this);
    // Puts the first load off until control is back in the event loop. With the page as context
    // object, the timer does not fire once the page is gone.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->_autoRefresh();
    });
}

void HideAssetListPage::_autoRefresh() { async::startDetached(_doRefresh(false), "hidden assets load"); }

QCoro::Task<> HideAssetListPage::_refreshByUser() { co_await _doRefresh(true); }

// The only place that fills the stat. setStat() has to follow at once, because the rows of the
// list index into the old item list.
void HideAssetListPage::_updateList(const QList<Asset> &list, const std::optional<CurrencyMap> &map)
{
    stat.setAssetList(list, true, false, map);
    m_list->setStat(&stat);
    const bool has = !stat.itemList.isEmpty();
    m_stack->setCurrentWidget(has ? static_cast<QWidget *>(m_list) : m_empty);
    if (m_help)
        m_help->setVisible(has);
}

QCoro::Task<> HideAssetListPage::_doRefresh(bool force)
{
    QPointer<HideAssetListPage> self(this);
    // Begun before the login check, so a logged-out pass counts as a run too.
    const LoadRuns::Run run = m_runs.begin();
    if (!home_hooks::isLoggedIn()) {
        logger::d(QStringLiteral("资产界面，未登录，清空数据"));
        _updateList({}, CurrencyMap());
        emit loaded();
        co_return;
    }
    if (m_refresh)
        m_refresh->startRefresh();
    asset_refresh::ListLoad load;
    load.status = 2;
    load.read = [](const QString &uid) {
        try {
            // Cards with their installment plans, so their balances count the open installments.
            return AssetDao().listByStatus(uid, 2);
        } catch (const std::exception &) {
            // A failed read looks like an empty table, which the due callback below answers with a
            // server load.
            return QList<Asset>();
        }
    };
    load.due = [](const QList<Asset> &stored) {
        // 43200000 ms are 12 hours. An empty list is due even inside that time.
        return stored.isEmpty() || functions::isExpired(asset_refresh::stampKey(2), 43200000);
    };
    load.show = [self](const QList<Asset> &list, const CurrencyMap &map, bool) {
        // May be called after a wait, when the page can already be gone.
        if (self)
            self->_updateList(list, map);
    };
    const QPointer<QObject> page(this);
    const bool shown = co_await asset_refresh::loadList(run, page, force, std::move(load));
    // The page may have been destroyed during the wait; self lives in the coroutine frame and can
    // still be tested.
    if (!self)
        co_return;
    // Only the newest run stops the animation; an older one that ends first must leave it turning
    // for the run still under way.
    if (m_refresh && run.last())
        m_refresh->stopRefresh();
    if (shown)
        emit loaded();
}


void HideAssetListPage::_openGuide()
{
    base::openWebPage(this, S::asset_title_hide(), QString::fromUtf8(deploy::kHideAssetGuideUrl));
}
