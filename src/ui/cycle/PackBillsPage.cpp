/*
 * Loads the bills of one pack and draws them as a single group under the subclass's head rows. The
 * presenter reads the local table, asks the server where needed, and reports through a view
 * callback in which nullopt means that nothing new arrived. The page turns a delivered list into
 * shared bills and rebuilds its rows. Loads are coroutines that may outlast the page, so the
 * presenter guards itself with a shared flag and the page with QPointer.
 */
#include "ui/cycle/PackBillsPage.h"

#include "core/async/Detach.h"
#include "core/cycle/PlanStore.h"
#include "core/functions.h"
#include "core/network/api/BillAPI.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/common/LayoutClear.h"
#include "ui/common/billrow/BillRowPainter.h"
#include "ui/cycle/CycleViews.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/mainbilllist/MainBillListForMobile.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/RefreshControls.h"
#include "utils/logger.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

PackBillsPresenter::PackBillsPresenter(qint64 packId, QString kind, View view)
    : m_packId(packId)
    , m_kind(std::move(kind))
    , m_view(std::move(view))
    , m_alive(std::make_shared<bool>(true))
{
}

// A suspended _loadFromAPI() holds its own reference to this flag, so it can still read false
// after the presenter is gone.
PackBillsPresenter::~PackBillsPresenter() { *m_alive = false; }

QString PackBillsPresenter::_refreshKey(qint64 packId) { return plan_store::kPackBillsStampPrefix + QString::number(packId); }

QCoro::Task<> PackBillsPresenter::refreshBillList(bool onlyLocal)
{
    const QString uid = home_hooks::userId();
    if (onlyLocal || !m_loadedOnce) {
        QList<Bill> local;
        try {
            local = BillDao().listByPackId(uid, m_packId);
        } catch (const std::exception &e) {
            logger::w(QStringLiteral("pack bills read failed: ") + QString::fromUtf8(e.what()));
        }
        m_view(local);
        // A local reread leaves m_loadedOnce alone, so it does not use up the first load's check
        // of the stamp.
        if (onlyLocal)
            co_return;
        m_loadedOnce = true;
        // On the first load, 12 local bills with a fresh stamp end here, while an empty list goes
        // on to the server even if the stamp is fresh. Later full refreshes skip this whole block.
        if (!local.isEmpty() && !functions::isExpired(_refreshKey(m_packId), plan_store::kPackBillsInterval))
            co_return;
    }
    co_await _loadFromAPI();
}

QCoro::Task<> PackBillsPresenter::_loadFromAPI()
{
    const QString uid = home_hooks::userId();
    if (!home_hooks::isLoggedIn() || uid.isEmpty()) {
        m_view(std::nullopt);
        co_return;
    }
    // Copied before the first suspension, because afterwards this may be dangling and m_alive
    // could not be read.
    std::shared_ptr<bool> alive = m_alive;
    // The answer is stored over synchronised bills: no sync pass may end between the request and
    // storing it (an edit it confirmed would get the older copy back).
    SyncPass pass = co_await DataSyncer::instance().acquirePass();
    // Has to come before any use of a member, m_view included.
    if (!*alive)
        co_return;
    if (home_hooks::userId() != uid) {
        // Logged out (or in as someone else) while waiting for the slot: not asked for that session.
        m_view(std::nullopt);
        co_return;
    }
    const APIResult<QList<Bill>> r = co_await BillAPI().listByPack(uid, m_packId, 0, m_kind);
    if (!*alive)
        co_return;
    // Nullopt makes the page keep the rows it shows; an empty list would replace them.
    if (r.ec != 200 || !r.data) {
        m_view(std::nullopt);
        co_return;
    }
    // Shown before it is stored, so a failing write does not keep the answer from the user.
    m_view(*r.data);
    try {
        BillDao().saveAll(*r.data);
        // Reached only if saveAll() did not throw. After a failed write the stamp is not renewed,
        // so it cannot vouch for bills that were not stored.
        functions::recordExpire(_refreshKey(m_packId));
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("pack bills store failed: ") + QString::fromUtf8(e.what()));
    }
}

PackBillsPage::PackBillsPage(const QString &title, qint64 packId, const QString &kind, std::function<void()> onDelete,
                             QWidget *parent)
    : BasePage(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    KLAppBar::Options bar;
    bar.title = title;
    bar.withDivider = true;
    m_refreshButton = new KLRefreshButton(KLRefreshButton::Style::AppBar, [this] {
        m_refreshButton->startRefresh();
        // It turns until the server's answer: a local reread meanwhile (a sync ending while this
        // load waits for its slot) does not stop it.
        auto run = [](QPointer<PackBillsPage> self, QCoro::Task<> load) -> QCoro::Task<> {
            co_await std::move(load);
            if (self)
                self->m_refreshButton->stopRefresh();
        };
        // run captures nothing and takes the page and the task as parameters: parameters are moved
        // into the coroutine frame, whereas captures would die with the lambda when this handler
        // returns.
        async::startDetached(run(QPointer<PackBillsPage>(this), m_presenter->refreshBillList()),
                             "pack bills refresh");
    });
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    bar.actions << m_refreshButton;
    // An empty function, the default, leaves the bar without a delete action.
    if (onDelete) {
        QWidget *del = KLAppBar::buildSimpleBarAction(onDelete, KIcon::None, S::common_delete());
        del->setObjectName(QStringLiteral("deleteAction"));
        bar.actions << del;
    }
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    bar.scrollToTopTarget = m_scroll;
    col->addWidget(new KLAppBar(bar, this));
    auto *content = new QWidget;
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(12, 0, 12, 12);
    m_rows->setSpacing(0);
    m_scroll->setWidget(content);
    m_indicator = KLRefreshIndicator::around(
        m_scroll, this, [this] { return m_presenter->refreshBillList(); }, "pack bills load", false);
    col->addWidget(m_indicator, 1);
    QPointer<PackBillsPage> self(this);
    // The refresh lambdas above read m_presenter when they run, not when they are created, so it
    // can be made last. The view holds a QPointer so that a late delivery to a destroyed page is
    // dropped.
    m_presenter = std::make_unique<PackBillsPresenter>(packId, kind, [self](const std::optional<QList<Bill>> &bills) {
        if (self)
            self->onGetBillList(bills);
    });
}

PackBillsPage::~PackBillsPage() = default;

page_events::EventMap PackBillsPage::initEventBus()
{
    QPointer<PackBillsPage> self(this);
    auto ifListed = [self](const QVariant &arg) {
        const std::optional<Bill> b = home_events::billOf(arg);
        if (!self || !b)
            return;
        for (const BillPtr &p : self->m_list.billList)
            if (p && p->id == b->id) {
                // A local refresh has no suspension on its path and can replace m_list before this
                // call returns. The loop must therefore be left right after it, as its iterators
                // may no longer be valid.
                async::startDetached(self->m_presenter->refreshBillList(true), "pack bills reread");
                return;
            }
    };
    return {{QStringLiteral("bill.edit"), ifListed},
            {QStringLiteral("bill.delete"), ifListed},
            {QStringLiteral("bill.on_sync_success"), [self](const QVariant &) {
                 // No id check here, so bills that are not listed yet can appear after a sync.
                 if (self)
                     async::startDetached(self->m_presenter->refreshBillList(true), "pack bills reread");
             }}};
}

void PackBillsPage::onStart()
{
    // Draws the head rows at once from the still empty list; the load follows 250 ms later.
    rebuild();
    QTimer::singleShot(250, this, [this] { m_indicator->show(); });
}

void PackBillsPage::onGetBillList(const std::optional<QList<Bill>> &bills)
{
    if (!bills)
        return;
    QList<BillPtr> list;
    for (const Bill &b : *bills)
        list << std::make_shared<Bill>(b);
    m_list.refresh(list);
    rebuild();
}

void PackBillsPage::rebuild()
{
    base::clearLayout(m_rows);
    // The layout takes over these widgets, so headRows() must return newly built ones on each
    // call.
    for (QWidget *w : headRows())
        m_rows->addWidget(w);
    const int n = int(m_list.billList.size());
    if (n > 0) {
        auto *head = new QWidget;
        head->setObjectName(QStringLiteral("billGroupHead"));
        auto *h = new QHBoxLayout(head);
        h->setContentsMargins(4, 12, 4, 6);
        QLabel *title = cycle_views::label(groupTitle(n), [](const Theme &t) { return cycle_views::bold(t, 14); });
        title->setObjectName(QStringLiteral("groupTitle"));
        h->addWidget(title, 1);
        QString total;
        // The total comes from the first item that carries a group; without one the label stays
        // empty.
        for (const BillListItem &item : m_list.itemList)
            if (item.group) {
                total = item.group->getTotal();
                break;
            }
        h->addWidget(cycle_views::label(total, cycle_views::hint));
        m_rows->addWidget(head);
        bill_item::RowOptions o;
        o.showDate = true;
        o.fullDate = true;
        const double ratio = Responsive::getItemSlideRatio(this);
        // Rows come from billList, one per bill, so the group item in itemList does not get a row
        // of its own.
        for (int i = 0; i < n; ++i)
            m_rows->addWidget(bill_item::buildBillItemRow(i, *m_list.billList[i], ratio, o));
    } else if (QWidget *empty = emptyRow()) {
        m_rows->addWidget(empty);
    }
    // Takes up the spare height, so a short list stays at the top of the resizable content.
    m_rows->addStretch(1);
}
