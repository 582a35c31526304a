/*
 * Shows the person's assets and keeps them current, first from the stored list and then, when due
 * or forced, from the server. Page events, the refresh button and the page start all end in
 * _doRefresh, which hands three callbacks to asset_refresh::loadList and passes what comes back to
 * _updateList. That fills the shared stat, gives it to the list view and, where several currencies
 * or a missing price call for it, starts a price conversion in the background. The view is handed
 * a pointer to stat, so every change to stat here is followed by setStat. Coroutines and callbacks
 * can outlive the page, which is why they hold it through a QPointer and test it before use.
 */
#include "ui/asset/preview/AssetListPage.h"

#include "account/AccountManager.h"
#include "core/async/Detach.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/api/AssetAPI.h"
#include "currency/CurrencyHelper.h"
#include "database/AssetDao.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/asset/AssetHelper.h"
#include "ui/asset/AssetRefresh.h"
#include "ui/asset/AssetSortPage.h"
#include "ui/asset/preview/AssetListView.h"
#include "ui/asset/preview/HideAssetListPage.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/LoadRuns.h"
#include "ui/base/Overlay.h"
#include "ui/currency/CurrencyViews.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/sheet/ListSheet.h"
#include "ui/widget/tipssheet/TipsSheets.h"
#include "utils/Decimal.h"
#include "utils/DeviceUtils.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// The outlined crossed-out eye of the hidden-assets action.
class EyeOffButton : public QAbstractButton {
public:
    explicit EyeOffButton(std::function<void()> onTap)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(40, 40);
        // An empty std::function throws when called, so a button built without a handler must
        // ignore the click.
        connect(this, &QAbstractButton::clicked, this, [onTap] {
            if (onTap)
                onTap();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The toolbar text colour may be unset in a theme; the main text colour then stands in, so
        // the icon is still drawn in a valid colour.
        p.setPen(QPen(t.toolbarText.color.isValid() ? t.toolbarText.color : t.textMain, 1.7, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QRectF r(9, 13, 22, 14);
        QPainterPath eye;
        // The centre line is y = 20 and the control points sit at y = 7 and y = 33. A quadratic
        // curve reaches only halfway to its control point, so the lids peak at 13.5 and 26.5, just
        // inside the 13 to 27 box.
        eye.moveTo(r.left(), r.center().y());
        eye.quadTo(r.center().x(), r.top() - 6, r.right(), r.center().y());
        eye.quadTo(r.center().x(), r.bottom() + 6, r.left(), r.center().y());
        p.drawPath(eye);
        p.drawEllipse(r.center(), 3.5, 3.5);
        // Runs corner to corner through (20, 20), the centre of the pupil and of the 40 by 40
        // button.
        p.drawLine(QPointF(10, 30), QPointF(30, 10));
    }
};
} // namespace

QWidget *AssetListPage::buildHiddenAssetsAction(QWidget *context)
{
    // The button may sit in a bar that outlives the page it was made for, so the page is held
    // weakly and a click after its end does nothing.
    QPointer<QWidget> ctx(context);
    auto *hidden = new EyeOffButton([ctx] {
        if (ctx)
            base::gotoPage(ctx, new HideAssetListPage);
    });
    hidden->setToolTip(S::asset_title_hide());
    hidden->setAccessibleName(S::asset_title_hide());
    hidden->setObjectName(QStringLiteral("hiddenAssetsAction"));
    return hidden;
}

AssetListPage::AssetListPage(QWidget *parent) : BasePage(parent)
{
    setObjectName(QStringLiteral("assetListPage"));
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(0);
    AssetListView::Options o;
    o.emptyHint = S::asset_close_guide();
    m_list = new AssetListView(o, this);
    m_list->setObjectName(QStringLiteral("assetListView"));
    QPointer<AssetListPage> self(this);
    // Starts from the shared row actions; the handlers assigned below replace or add those that
    // need this page's own state.
    AssetListView::Actions a = AssetHelper::listActions(this);
    a.onHide = [self](const Asset &asset) {
        if (self)
            self->_onHideAsset(asset);
    };
    a.onSort = [self](const Asset &asset) {
        if (self)
            self->_onSortAsset(asset);
    };
    a.onGroupTap = [self](int index) {
        if (!self)
            return;
        // The open or closed state of a group lives in stat, not in the view, so the view must be
        // given stat again to show the change.
        self->stat.toggleGroupVisibleAt(index);
        self->m_list->setStat(&self->stat);
    };
    a.onTotalTap = [self] {
        if (self)
            self->onTotalTap();
    };
    a.onDebtTap = [self] {
        if (self)
            self->onDebtTap();
    };
    a.onInstallmentTap = [self] {
        if (self)
            base::gotoPage(self, home_hooks::makePage(QStringLiteral("install_repeat"), S::a11_repeattask_installment(),
                                                      {{QStringLiteral("tab"), 0}}));
    };
    a.onDebtCardTap = [self](bool debt) {
        // Unlike the instalment tap above, this needs an account: checkLogin has to succeed before
        // the page opens. One target page serves both cards, told apart by stype, 51 for debts and
        // 52 for loans.
        if (self && AccountManager::instance().checkLogin())
            base::gotoPage(self, home_hooks::makePage(QStringLiteral("debtloan"),
                                                      debt ? S::title_debt_list() : S::title_loan_list(),
                                                      {{QStringLiteral("stype"), debt ? 51 : 52}}));
    };
    m_list->setActions(a);
    m_list->setStat(&stat);
    m_col->addWidget(m_list, 1);
}

void AssetListPage::resizeEvent(QResizeEvent *e)
{
    BasePage::resizeEvent(e);
    // Crossing the phone width changes which bar is wanted. Calling this on every resize is cheap,
    // because buildBar returns at once while the mode stays the same.
    buildBar();
}

void AssetListPage::showEvent(QShowEvent *e)
{
    BasePage::showEvent(e);
    // showEvent comes again each time the tab is shown; the check keeps the page from starting
    // twice.
    if (!isStarted())
        start();
}

void AssetListPage::buildBar()
{
    // 0 is phone width with no bar of its own, 1 a wide page without login, 2 a wide page with
    // login. Only mode 2 can carry the refresh and hidden-assets buttons.
    const int mode = Responsive::isMobile(this) ? 0 : (home_hooks::isLoggedIn() ? 2 : 1);
    if (mode == m_barMode)
        return;
    m_barMode = mode;
    if (m_bar) {
        // Deleted later rather than at once, since the rebuild may be running inside an event of
        // the old bar or one of its buttons.
        m_bar->deleteLater();
        m_bar = nullptr;
    }
    // The old button lives on until the event loop deletes it, so the pointer is cleared here;
    // otherwise a load could still turn the spinner of a bar that is going away.
    m_refresh = nullptr;
    if (mode == 0)
        return;
    KLAppBar::Options o;
    o.title = S::asset_title();
    o.centerTitle = true;
    o.withDivider = true;
    o.scrollToTopTarget = m_list;
    QPointer<AssetListPage> self(this);
    if (mode == 2 && !DeviceUtils::isRefreshIndicatorEnabled()) {
        auto *refresh = new KLRefreshButton(KLRefreshButton::Style::AppBar, [self] {
            if (self)
                async::startDetached(self->refreshByUser(), "asset list refresh");
        });
        refresh->setObjectName(QStringLiteral("assetRefreshButton"));
        m_refresh = refresh;
        o.actions << refresh;
    }
    if (mode == 2)
        o.actions << buildHiddenAssetsAction(this);
    KLAppBar::BarAction add;
    add.iconAsset = QStringLiteral("assets/icons/ic_appbar_add.png");
    add.tooltips = S::asset_add();
    auto *addBtn = KLAppBar::buildSimpleBarAction(
        [self] {
            if (self)
                self->_chooseAssetAddType();
        },
        add);
    addBtn->setObjectName(QStringLiteral("addAssetAction"));
    o.actions << addBtn;
    m_bar = new KLAppBar(o, this);
    // Index 0 puts the bar above the list, which the constructor has already added to the column.
    m_col->insertWidget(0, m_bar);
}

page_events::EventMap AssetListPage::initEventBus()
{
    QPointer<AssetListPage> self(this);
    auto local = [self](const QVariant &) {
        if (self)
            self->_autoRefresh(false);
    };
    page_events::EventMap map;
    map << qMakePair(QStringLiteral("asset.submit"), page_events::Handler(local));
    map << qMakePair(QStringLiteral("asset.refresh_local"), page_events::Handler([self](const QVariant &) {
                         logger::d(QStringLiteral("刷新本地资产列表 LOCAL"));
                         if (self)
                             self->_autoRefresh(false);
                     }));
    map << qMakePair(QStringLiteral("asset.refresh_force"), page_events::Handler([self](const QVariant &) {
                         logger::d(QStringLiteral("刷新本地资产列表 LOCAL"));
                         if (self)
                             self->_autoRefresh(true);
                     }));
    map << qMakePair(QStringLiteral("account.change"), page_events::Handler([self](const QVariant &arg) {
                         logger::d(QStringLiteral("AssetList Page 广播接收到 ,账号切换"));
                         if (!self)
                             return;
                         // No mode equals -1, so the bar is rebuilt even when the width and login
                         // state give the same mode as before. The event's argument then decides
                         // whether the server must be asked; an argument without a value counts as
                         // false.
                         self->m_barMode = -1;
                         self->buildBar();
                         self->_autoRefresh(arg.toBool());
                     }));
    map << qMakePair(QStringLiteral("install_refresh_loc"), page_events::Handler(local));
    return map;
}

void AssetListPage::onStart()
{
    buildBar();
    // The stored list is read before the first frame: a header of zeros until then would read as
    // the person's totals.
    _autoRefresh(false);
}

void AssetListPage::_autoRefresh(bool force)
{
    logger::d(QStringLiteral("======= 资产自动刷新 ") + (force ? QStringLiteral("true") : QStringLiteral("false")));
    async::startDetached(_doRefresh(force), "asset list load");
}

QCoro::Task<> AssetListPage::refreshByUser() { co_await _doRefresh(true); }

QCoro::Task<> AssetListPage::_doRefresh(bool force)
{
    QPointer<AssetListPage> self(this);
    // Taken before the login check, so a refresh that only clears the list is registered as a run
    // as well.
    const LoadRuns::Run run = m_runs.begin();
    if (!home_hooks::isLoggedIn()) {
        logger::d(QStringLiteral("资产界面，未登录，清空数据"));
        _updateList({}, CurrencyMap(), true);
        // Sent on this path too, so whoever waits for the load to end is not left waiting when
        // nobody is logged in.
        emit loaded();
        co_return;
    }
    if (m_refresh)
        m_refresh->startRefresh();
    asset_refresh::ListLoad load;
    load.status = 0;
    // A failed read is logged and turned into an empty list, which the due test below treats as a
    // reason to ask the server.
    load.read = [](const QString &uid) {
        try {
            return AssetDao().listAllAssets(uid, true);
        } catch (const std::exception &e) {
            logger::w(QStringLiteral("asset list not read: ") + QString::fromUtf8(e.what()));
            return QList<Asset>();
        }
    };
    // An empty stored list is due whatever its stamp says; a filled one only once the refresh
    // interval has passed.
    load.due = [](const QList<Asset> &stored) {
        return stored.isEmpty() || functions::isExpired(asset_refresh::stampKey(), asset_refresh::listRefreshIntervalMs());
    };
    // Prices are not asked for on an empty list that is not yet final, since the server's rows may
    // still follow. A filled list, or the final one even when empty, may convert.
    load.show = [self](const QList<Asset> &list, const CurrencyMap &map, bool final) {
        if (self)
            self->_updateList(list, map, final || !list.isEmpty());
    };
    const QPointer<QObject> page(this);
    const bool shown = co_await asset_refresh::loadList(run, page, force, std::move(load));
    // The page can be destroyed during the wait above, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    // Spins until the last load running ends.
    if (m_refresh && run.last())
        m_refresh->stopRefresh();
    if (shown)
        emit loaded();
}

void AssetListPage::_updateList(const QList<Asset> &list, const std::optional<CurrencyMap> &map, bool convert)
{
    stat.setAssetList(list, true, false, map);
    // Prices missing now are asked for afresh below.
    stat.priceFailed = false;
    m_list->setStat(&stat);
    if (!convert || !stat.currencyMap)
        return;
    // One currency with its price known needs no request. Two or more are asked for again even
    // when all have prices, which keeps the rates fresh.
    if (!stat.needConvertCurrency() && stat.currencyMap->size() <= 1)
        return;
    _convertPrices();
}

void AssetListPage::_convertPrices()
{
    QPointer<AssetListPage> self(this);
    // Remembers which load the request belongs to. If a newer one has begun by the time the prices
    // arrive, the answer is dropped, as that load does its own conversion check.
    const quint64 no = m_runs.newest();
    // No captures: the lambda is gone when the conversion answers; its arguments live in the
    // coroutine's frame.
    auto run = [](QPointer<AssetListPage> self, quint64 no, CurrencyMap asked) -> QCoro::Task<> {
        const std::optional<CurrencyMap> fresh = co_await CurrencyConvertor::startConvert(asked);
        if (!self || self->m_runs.newest() != no || !self->stat.currencyMap)
            co_return;
        if (!fresh) {
            // No run of its own under way and still a price missing: the list could not be had.
            if (!CurrencyConvertor::isConverting() && self->stat.needConvertCurrency()) {
                self->stat.priceFailed = true;
                self->m_list->setStat(&self->stat);
            }
            co_return;
        }
        // The list shown may have changed while the prices travelled (the server's list came
        // first, its own conversion refused while this one ran). A code asked for takes the
        // answer, or counts 0 when the server does not know it; any other keeps its row and, when
        // that has no price, is converted in a run of its own.
        CurrencyMap shown;
        CurrencyMap notAsked;
        CurrencyMap answered;
        // Suppose USD and EUR were asked for, the list now shows USD, EUR and JPY, and the answer
        // holds only USD. USD takes its new row, JPY keeps its old one and goes to notAsked, and
        // EUR is left out of the map. Codes in the answer that the list no longer shows are
        // ignored.
        for (const CurrencyMap::Entry &e : self->stat.currencyMap->entries()) {
            if (!asked.contains(e.first)) {
                shown.insert(e.first, e.second);
                notAsked.insert(e.first, e.second);
            } else if (fresh->contains(e.first)) {
                shown.insert(e.first, fresh->row(e.first));
                answered.insert(e.first, fresh->row(e.first));
            }
        }
        // Replaced only after the loop, which still reads the entries of the old map.
        self->stat.currencyMap = shown;
        // An answer whose price cannot convert (0, negative) is as good as none: asking again
        // would get the same.
        if (CurrencyConvertor::needConvert(&answered))
            self->stat.priceFailed = true;
        self->m_list->setStat(&self->stat);
        // The new run asks for the whole current map, so a code missed this time is among those
        // asked for next time. It repeats only if the list gains yet another unpriced code
        // meanwhile.
        if (CurrencyConvertor::needConvert(&notAsked))
            self->_convertPrices();
    };
    // The map is copied into the coroutine, so later changes to stat do not alter what was asked.
    // Callers must make sure currencyMap is set, because it is dereferenced without a check.
    async::startDetached(run(self, no, *stat.currencyMap), "asset prices");
}

void AssetListPage::_onHideAsset(const Asset &asset)
{
    QPointer<AssetListPage> self(this);
    platform_utils::DialogReactArgs args;
    // Nothing changes until the person confirms. The asset is captured by value, since the
    // caller's reference may be gone by then.
    args.confirmCallback = [self, asset] {
        if (self)
            async::startDetached(AssetHelper::toggleVisible(self, asset), "hide asset");
    };
    platform_utils::showDialogReact(
        this, S::asset_hide(),
        QStringLiteral("隐藏这个资产后，将无法在资产列表看到，也无法在记账界面选择，但是可以在右上角 \"已隐藏资产\" 列表查看"),
        args);
}


void AssetListPage::_onSortAsset(const Asset &asset)
{
    // An asset without a type is sorted under type 0.
    base::gotoPage(this, new AssetSortPage(asset.type.value_or(0), -1, 0));
}

void AssetListPage::_chooseAssetAddType()
{
    AssetHelper::addAsset(this);
}

void AssetListPage::onTotalTap()
{
    // The sheet breaks the total down by currency, so it has nothing to add for a single currency
    // and cannot be built before the sums are set.
    if (!stat.hasMultipleCurrency() || !stat.totalMoneySet)
        return;
    base::showSheet(this, new CurrencySetDetailSheet(S::currency_convert_detail_title(), S::currency_update_tips(),
                                                     stat.totalMoneySet->moneyMap, stat.currencyMap));
}

void AssetListPage::onDebtTap()
{
    // Both figures are printed with the base currency's sign, so the dialog stays shut while some
    // balance still lacks a price to convert it.
    if (stat.needConvertCurrency())
        return;
    const QString sign = CurrencyHelper::getBaseCurrencySign();
    const QString msg = S::credit_card_title() + QStringLiteral(": ") + date_utils::formatMoney(stat.getTotalCredit(), -1, sign)
        + QLatin1Char('\n') + S::title_total_debt() + QStringLiteral(": ") + date_utils::formatMoney(stat.debtLeft, -1, sign);
    platform_utils::DialogReactArgs args;
    // The dialog only informs, so a single close button is enough.
    args.withCancel = false;
    args.confirmText = S::common_close();
    platform_utils::showDialogReact(this, S::asset_total_debt(), msg, args);
}
