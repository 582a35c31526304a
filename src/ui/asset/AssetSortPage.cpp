/*
 * Lets the user drag the assets of one type into a new order, sends that order to the server and
 * then stores it here. The asset list read from the database is the master copy: the widget's rows
 * are filled from it, and a drag is applied to it before the rows are filled again. A drag also
 * reveals the save bar, whose button starts a coroutine that may outlive the page. Debts and
 * loans, type 5, are painted differently, open their own page on a tap and announce a save with a
 * separate event.
 */
#include "ui/asset/AssetSortPage.h"

#include "currency/AssetStat.h"
#include "core/async/Detach.h"
#include "core/eventbus/EventBus.h"
#include "core/network/api/AssetAPI.h"
#include "database/AssetDao.h"
#include "texts/S.h"
#include "ui/asset/debtloan/detail/DebtAssetDetailPage.h"
#include "ui/asset/debtloan/home/DebtLoanHomePage.h"
#include "ui/asset/widget/AssetViews.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/StyledLabel.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"
#include "utils/logger.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kAssetRole = Qt::UserRole + 1;

// Debts and loans are listed as the debt home lists them and open their own page.
bool isDebt(const Asset &a)
{
    return a.type.value_or(0) == 5;
}

// Paints each asset as its row, with a drag handle at the end.
class SortDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Asset a = index.data(kAssetRole).value<Asset>();
        const Theme &t = AppTheme::current();
        const QRect r = option.rect.adjusted(12, 0, -12, 0);
        if (isDebt(a)) {
            // A debt or loan is its compact row of the debt and loan home, the handle beside its card.
            DebtLoanItemWidget::paintRow(*p, option.rect.adjusted(0, 0, -36, 0), a, true, t);
            drawHandle(p, r, t);
            return;
        }
        asset_item::paintAssetRow(*p, r.adjusted(0, 0, -36, 0), a, t);
        // QRect::right() is the last column inside, so the strip is 37 wide to reach from right -
        // 36 through right. With an option 400 wide at x 0, r spans 12 to 387, the row ends at 351
        // and the strip covers 351 to 387, painting over the row's last column.
        p->fillRect(QRect(r.right() - 36, r.top(), 37, r.height()), t.cardColor);
        drawHandle(p, r, t);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Asset a = index.data(kAssetRole).value<Asset>();
        // Has to match the height paint() draws in, so both choose by isDebt() and pass the same
        // true for a debt's row.
        return {option.rect.width(),
                isDebt(a) ? DebtLoanItemWidget::rowHeight(true) : asset_item::assetRowHeight(a)};
    }

private:
    static void drawHandle(QPainter *p, const QRect &r, const Theme &t)
    {
        p->setPen(QPen(t.hintColor, 1.6));
        // The handle is centred in the strip left free at the right: three lines, each 14 long and
        // 5 apart.
        const int cx = r.right() - 18, cy = r.center().y();
        for (int k = -1; k <= 1; ++k)
            p->drawLine(cx - 7, cy + k * 5, cx + 7, cy + k * 5);
    }
};
} // namespace

QString AssetSortPage::titleOf(qint64 type) { return AssetStat::groupTitle(type) + S::asset_sort_title_prefix(); }

AssetSortPage::AssetSortPage(qint64 type, qint64 stype, qint64 status, QWidget *parent)
    : BasePage(parent), m_type(type), m_stype(stype), m_status(status)
{
    setObjectName(QStringLiteral("assetSortPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("assetSortList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setItemDelegate(new SortDelegate(m_list));
    m_list->setStyleSheet(QStringLiteral("QListWidget{background:transparent;}"));
    KLAppBar::Options bar;
    bar.title = titleOf(type);
    QPointer<QListWidget> list(m_list);
    bar.onTap = [list] {
        if (list)
            list->scrollToTop();
    };
    col->addWidget(new KLAppBar(bar, this));
    auto *hint = new StyledLabel(S::category_sort_by_drag(), roles::hint);
    hint->setAlignment(Qt::AlignCenter);
    hint->setContentsMargins(0, 6, 0, 6);
    col->addWidget(hint);
    col->addWidget(m_list, 1);
    m_saveBar = new QWidget(this);
    m_saveBar->setAutoFillBackground(true);
    auto *bar2 = new QVBoxLayout(m_saveBar);
    bar2->setContentsMargins(12, 8, 12, 12);
    QPointer<AssetSortPage> self(this);
    ProcessButton::Options po;
    po.text = S::common_save_orders();
    po.roundCorner = 8;
    po.onPressed = [self] {
        if (self)
            self->_saveOrders();
    };
    m_save = new ProcessButton(po);
    m_save->setObjectName(QStringLiteral("saveOrdersButton"));
    bar2->addWidget(m_save);
    m_saveBar->setVisible(false);
    col->addWidget(m_saveBar);
    // A debt or loan opens its page, as on the debt and loan home.
    connect(m_list, &QListWidget::itemClicked, this, [self](QListWidgetItem *item) {
        const Asset a = item->data(kAssetRole).value<Asset>();
        if (self && isDebt(a))
            base::gotoPage(self, new DebtAssetDetailPage(a));
    });
    // Refilling does not come back through here: clear() and addItem() in fill() emit other model
    // signals, so only a moved row counts as a change of order.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
            [self](const QModelIndex &, int start, int, const QModelIndex &, int row) {
                if (self)
                    self->_onSortChanged(start, row);
            });
}

void AssetSortPage::onStart()
{
    QPointer<AssetSortPage> self(this);
    // Read on the next turn of the event loop, not inside onStart(). Once m_assets is set, even to
    // the empty list a failed read leaves, onStart() does not read again.
    QTimer::singleShot(0, this, [self] {
        if (self && !self->m_assets)
            self->loadFromDB();
    });
}

void AssetSortPage::loadFromDB()
{
    QStringList wheres{QStringLiteral("userid"), QStringLiteral("status"), QStringLiteral("type")};
    QVariantList args{home_hooks::userId(), m_status, m_type};
    // A negative stype leaves the subtype out of the query, while 0 is a value to filter by.
    // Columns and arguments pair by position, so both lists grow together.
    if (m_stype >= 0) {
        wheres << QStringLiteral("stype");
        args << m_stype;
    }
    try {
        m_assets = AssetDao().listAll(wheres, args,
                                      QList<OrderByCol>{OrderByCol{QStringLiteral("sort"), true},
                                                        OrderByCol{QStringLiteral("createtime"), false}});
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("assets to order not read: ") + QString::fromUtf8(e.what()));
        m_assets = QList<Asset>();
    }
    fill();
    emit loaded();
}

void AssetSortPage::fill()
{
    m_list->clear();
    if (!m_assets)
        return;
    for (qsizetype i = 0; i < m_assets->size(); ++i) {
        Asset a = m_assets->at(i);
        // Set on the row's copy only; m_assets, from which the order is saved, keeps its own
        // values.
        a.lastInGroup = true;
        auto *item = new QListWidgetItem(a.name.value_or(QString()));
        item->setData(kAssetRole, QVariant::fromValue(a));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        m_list->addItem(item);
    }
}

void AssetSortPage::_onSortChanged(int oldIndex, int newIndex)
{
    if (!m_assets || oldIndex < 0 || oldIndex >= m_assets->size())
        return;
    // Taking out a row moves those below it up by one. Of A B C D, A dropped after C arrives as 0
    // and 3, becomes 0 and 2 and gives B C A D; D dropped before B arrives as 3 and 1 and needs no
    // shift.
    if (oldIndex < newIndex)
        newIndex -= 1;
    newIndex = qBound(0, newIndex, int(m_assets->size()) - 1);
    m_assets->move(oldIndex, newIndex);
    m_orderChanged = true;
    m_saveBar->setVisible(true);
    // The list widget moved its own row already when a drag caused this; redraw from the list.
    QTimer::singleShot(0, this, [this] { fill(); });
}

void AssetSortPage::_saveOrders()
{
    // A second tap during a save is dropped here. _doSave() sets the flag before its first
    // suspension, so no other tap can slip in between.
    if (m_saving || !m_assets)
        return;
    async::startDetached(_doSave(), "asset order save");
}

QCoro::Task<> AssetSortPage::_doSave()
{
    QPointer<AssetSortPage> self(this);
    m_saving = true;
    if (m_save)
        m_save->setLoading(true);
    // What the store and the announcement need is copied now: the user may leave meanwhile.
    const QList<Asset> ordered = *m_assets;
    const qint64 type = m_type;
    const qint64 stype = m_stype;
    QList<qint64> ids;
    for (const Asset &a : ordered)
        ids << a.assetId.value_or(-1);
    // After this wait the page may be destroyed: only locals and the guarded self may be used, not
    // bare members.
    const auto r = co_await AssetAPI().reorder(home_hooks::userId(), ids);
    if (self) {
        self->m_saving = false;
        if (self->m_save)
            self->m_save->setLoading(false);
    }
    // On a refusal nothing is stored or announced, and a page still open keeps its new order and
    // its save button for another try.
    if (!r.isSuccess())
        co_return;
    // The server keeps the new order: this device follows whether or not the page is still open.
    try {
        AssetDao().reOrder(ordered);
    } catch (const std::exception &e) {
        // The server has already accepted the order, so a failed local write is only logged; the
        // event still goes out and the page still closes.
        logger::w(QStringLiteral("asset order not stored: ") + QString::fromUtf8(e.what()));
    }
    if (type == 5)
        EventBus::instance().sendEvent(QStringLiteral("asset.refresh_debt_local"), stype);
    else
        EventBus::instance().sendEvent(QStringLiteral("asset.refresh_local"));
    if (self) {
        self->m_orderChanged = false;
        base::popPage(self);
    }
}
