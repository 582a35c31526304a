/*
 * Shows bills in two tabs, not yet reimbursed and reimbursed, and lets the user pick some and book
 * or cancel their reimbursement. Each tab loads from the local store and the server; the loads end
 * in onGetList, which updates the list, trims the selection to it and redraws the bottom bar. The
 * bar exists only while something is selected and is rebuilt whole on each change. Booking and
 * cancelling run as detached coroutines behind a confirmation, with m_busy blocking a second run.
 * The outer page keeps the segmented switch, the sliding pages and the refresh button in step with
 * the current tab.
 */
#include "ui/baoxiao/BxPages.h"

#include "account/AccountManager.h"
#include "core/UiSeams.h"
#include "core/async/Detach.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/asset/ChooseAssetSheetWidget.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/base/textformatter/MoneyValidator.h"
#include "ui/common/Decorations.h"
#include "ui/common/PlainLabel.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/common/billrow/BillPreviewSheet.h"
#include "ui/common/billrow/BillRowPainter.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/ActivityIndicator.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/SegmentedControl.h"
#include "ui/widget/SlidingPages.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/icons/KitIcons.h"
#include "ui/widget/picker/DatePickerWidget.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/Decimal.h"
#include "utils/DeviceUtils.h"
#include "utils/date_utils.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

namespace {
// One hour: 60 * 60 * 1000 ms. An unforced onRefresh uses it to decide whether to ask the server
// as well as the local store.
constexpr qint64 kRefreshLifeMs = 3600000;

// A tappable bar cell or row.
class TapBox : public QWidget {
public:
    explicit TapBox(std::function<void()> onTap, QWidget *parent = nullptr) : QWidget(parent), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The tap counts on release and only inside the box, so a press can be given up by
        // dragging off it.
        if (rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

QLabel *text(const QString &s, int size, const QColor &c, bool bold = false)
{
    auto *l = plainLabel(s);
    // The colour goes in as c.name(), which is #rrggbb, so an alpha value in c has no effect here.
    l->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; %3 background: transparent;")
                         .arg(c.name(), QString::number(size), bold ? QStringLiteral("font-weight: 600;") : QString()));
    return l;
}

QWidget *divider()
{
    auto *d = new QWidget;
    d->setFixedHeight(1);
    d->setAutoFillBackground(true);
    QPalette pal = d->palette();
    // The colour is read once, when the line is made. It still follows the theme because a theme
    // change rebuilds the whole bar.
    pal.setColor(QPalette::Window, AppTheme::current().dividerColor);
    d->setPalette(pal);
    return d;
}

QString fmt(double v) { return date_utils::formatMoney(v); }
} // namespace

// ---- selection

void SelectBillNotifier::toggle(const Bill &bill)
{
    // remove() doubles as the test: it returns true if the bill was selected and is now gone, and
    // only otherwise is the bill added. A bill without an id is filed under 0.
    if (!remove(bill.id.value_or(0))) {
        m_bills << bill;
        m_ids.insert(bill.id.value_or(0));
    }
    emit changed();
}

void SelectBillNotifier::addAll(const QList<Bill> &bills)
{
    // Bills already selected are skipped, so each id is held once, and the signal goes out a
    // single time for the whole batch.
    for (const Bill &b : bills) {
        const qint64 id = b.id.value_or(0);
        if (!m_ids.contains(id)) {
            m_bills << b;
            m_ids.insert(id);
        }
    }
    emit changed();
}

void SelectBillNotifier::clear()
{
    m_bills.clear();
    m_ids.clear();
    emit changed();
}

// Emits nothing, unlike toggle, addAll and clear: the caller has to signal or redraw itself. m_ids
// answers whether the id is selected without a search, and m_bills keeps the order of picking;
// both must change together.
bool SelectBillNotifier::remove(qint64 id)
{
    if (!m_ids.remove(id))
        return false;
    for (int i = 0; i < m_bills.size(); ++i)
        if (m_bills[i].id.value_or(0) == id) {
            m_bills.removeAt(i);
            break;
        }
    return true;
}

// Drops selected bills whose id is not in the given set. Like remove() it emits no signal, so
// onGetList rebuilds the bar afterwards.
void SelectBillNotifier::keepOnly(const QSet<qint64> &ids)
{
    m_bills.removeIf([&](const Bill &b) {
        const qint64 id = b.id.value_or(0);
        if (ids.contains(id))
            return false;
        m_ids.remove(id);
        return true;
    });
}

// ---- one tab

QString BxSinglePage::refreshStampKey(bool reimbursed)
{
    // Each tab has its own stamp, "refresh_bx_type_1" for the reimbursed one and
    // "refresh_bx_type_0" for the other, so loading one tab does not make the other count as
    // fresh.
    return QStringLiteral("refresh_bx_type_") + (reimbursed ? QStringLiteral("1") : QStringLiteral("0"));
}

BxSinglePage::BxSinglePage(bool reimbursed, std::function<void(bool)> onRefreshState, QWidget *parent)
    : QWidget(parent), m_reimbursed(reimbursed), m_onRefreshState(std::move(onRefreshState)), m_view(new BillListView(this)),
      m_empty(new QLabel(reimbursed ? QStringLiteral("无已报销账单") : QStringLiteral("无未报销账单"), this))
{
    setObjectName(reimbursed ? QStringLiteral("bxTabDone") : QStringLiteral("bxTabNot"));
    // These settings are read once per page. Without a login the two members keep their initial
    // values.
    if (AccountManager::instance().isLoggedIn()) {
        m_assetOpen = UserApiConfigs::isAssetOpen();
        m_timeOpen = UserApiConfigs::isBillTimeOpen();
    }
    m_view->model()->rowOptions.showDate = true;
    m_view->model()->rowOptions.checkBox = true;
    // The delegate asks the selection while painting, so the check state is not stored in the
    // rows.
    m_view->delegate()->isChecked = [this](const Bill &b) { return m_selection.contains(b.id.value_or(0)); };
    // The check box picks the bill; the rest of the row opens it, as bill rows do everywhere.
    connect(m_view, &BillListView::rowClicked, this, [this](int row, QPoint pos) {
        const BillListRow &r = m_view->model()->row(row);
        if (r.kind != BillListRow::BillRow || !r.bill)
            return;
        if (bill_item::onCheckBox(pos.x()))
            toggle(*r.bill);
        else
            BillPreviewSheet::show(this, *r.bill);
    });
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        // Reaching the bottom asks for the next page. The test for a maximum above 0 leaves out a
        // list too short to scroll, where the value equals the maximum from the start.
        if (v >= m_view->verticalScrollBar()->maximum() && m_view->verticalScrollBar()->maximum() > 0)
            loadMore();
    });
    m_empty->setAlignment(Qt::AlignCenter);
    AppTheme::follow(m_empty, [empty = m_empty](const Theme &t) {
        empty->setStyleSheet(
            QStringLiteral("color: %1; font-size: 14px; background: transparent;").arg(t.hintColor.name()));
    });
    m_empty->hide();
    connect(&m_selection, &SelectBillNotifier::changed, this, [this] {
        // No model data changed, so a repaint is enough for the check boxes to show the new
        // selection.
        m_view->canvas()->update();
        rebuildBar();
    });
    EventBus &bus = EventBus::instance();
    // Both events reload unforced: the local list is read at once, and the server is asked only
    // when this tab's stamp has expired.
    bus.addListener(QStringLiteral("bill.baoxiao_change"), [this](const QVariant &) { onRefresh(false, false); }, this);
    bus.addListener(events::kBillOnSyncSuccess, [this](const QVariant &) { onRefresh(false, false); }, this);
    bus.addListener(
        QStringLiteral("bill.delete"),
        [this](const QVariant &arg) {
            // An event that carries no bill cannot say which row to remove and is ignored.
            if (!arg.canConvert<Bill>())
                return;
            const auto gone = std::make_shared<Bill>(arg.value<Bill>());
            // remove() sends no signal, so the bar is rebuilt by hand further down.
            const bool selected = m_selection.remove(gone->id.value_or(0));
            // The bill leaves the list now: no reload follows when the sync cannot reach the server,
            // and a bill still listed could be picked and counted again.
            const bool listed = m_list && m_list->remove(gone);
            if (listed)
                rebuildList();
            // The bar also depends on the length of the list: with 3 of 4 bills selected, deleting
            // the fourth turns "select all" into its opposite.
            if (selected || listed)
                rebuildBar();
        },
        this);
    // The bar is made in the theme's colours: it is made again when the theme changes.
    AppTheme::follow(this, [this](const Theme &) { rebuildBar(); });
}

// Members are destroyed before QWidget deletes its children, so the children that reach into
// members are deleted here by hand.
BxSinglePage::~BxSinglePage()
{
    // The list paints through the selection: it goes first, while the selection still exists.
    m_view->delegate()->isChecked = {};
    delete m_bar;
    delete m_view;
}

void BxSinglePage::showEvent(QShowEvent *)
{
    // Only the first show starts the initial load, so a tab that has not been opened does not ask
    // for its bills on that account.
    if (m_started)
        return;
    m_started = true;
    QPointer<BxSinglePage> self(this);
    // The zero timer lets the show event finish before loading begins.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->onRefresh(true, false);
    });
}

void BxSinglePage::resizeEvent(QResizeEvent *)
{
    m_view->setGeometry(rect());
    m_empty->setGeometry(rect());
    placeBar();
    placeMoreSpinner();
}

// Puts the loading spinner into the footer row, which rebuildList appends as the last row. It is a
// child of the canvas and so scrolls with the rows. It is made on first use and has to be placed
// again after each change of size, rows or loading state.
void BxSinglePage::placeMoreSpinner()
{
    if (!m_moreSpinner) {
        m_moreSpinner = new ActivityIndicator(32, m_view->canvas());
        m_moreSpinner->setObjectName(QStringLiteral("bxMoreSpinner"));
    }
    const int footer = m_view->model()->rowCount() - 1;
    // -1 stands for a model without rows, in which case the spinner stays hidden.
    const int top = footer >= 0 ? m_view->rowTop(footer) : -1;
    m_moreSpinner->setVisible(m_loadingMore && top >= 0);
    if (top >= 0)
        m_moreSpinner->move((m_view->canvas()->width() - 32) / 2, top + 96);
}

// Returns copies, so the caller's list does not change when a later load replaces the rows.
QList<Bill> BxSinglePage::bills() const
{
    QList<Bill> out;
    if (m_list)
        for (const BillPtr &b : m_list->billList)
            out << *b;
    return out;
}

// Chooses the sources of a reload. The first load reads the local store and the server whatever
// the stamp says; a forced one goes to the server only; any other reads the local store and adds
// the server when the last full server load is over an hour old.
void BxSinglePage::onRefresh(bool first, bool forced)
{
    if (first) {
        loadFromDB();
        loadFromAPI();
    } else if (forced) {
        loadFromAPI();
    } else {
        loadFromDB();
        if (functions::isExpired(refreshStampKey(m_reimbursed), kRefreshLifeMs))
            loadFromAPI();
    }
}

void BxSinglePage::loadFromDB()
{
    QPointer<BxSinglePage> self(this);
    // The page is passed as a parameter and not captured: parameters are copied into the
    // coroutine's frame, while the captures of this temporary lambda would be gone after the first
    // suspension.
    async::startDetached([](QPointer<BxSinglePage> self) -> QCoro::Task<> {
        const QList<Bill> list = co_await self->m_presenter.loadLocalList(self->m_reimbursed);
        // The page may have been closed during the wait; the QPointer is then null and the result
        // is dropped.
        if (self)
            self->onGetList(true, list, false);
    }(self), "baoxiao local");
}

void BxSinglePage::loadFromAPI()
{
    QPointer<BxSinglePage> self(this);
    async::startDetached([](QPointer<BxSinglePage> self) -> QCoro::Task<> {
        const bool reimbursed = self->m_reimbursed;
        BxPresenterImpl *presenter = &self->m_presenter;
        const auto list = co_await presenter->refreshFromAPI(reimbursed);
        if (self)
            self->onGetList(true, list, true);
    }(self), "baoxiao server");
}

void BxSinglePage::loadMore()
{
    // The scroll bar can report the bottom several times while a page is under way. The flag, set
    // before the request starts, keeps the same page from being requested twice.
    if (!m_presenter.hasMore() || m_loadingMore)
        return;
    m_loadingMore = true;
    placeMoreSpinner();
    QPointer<BxSinglePage> self(this);
    async::startDetached([](QPointer<BxSinglePage> self) -> QCoro::Task<> {
        const auto list = co_await self->m_presenter.loadMoreFromAPI(self->m_reimbursed);
        if (self)
            self->onGetList(false, list, true);
    }(self), "baoxiao more");
}

void BxSinglePage::doForceRefresh()
{
    // Turns the refresh indicator on. onGetList turns it off when the server load ends, with or
    // without a list.
    if (m_onRefreshState)
        m_onRefreshState(true);
    onRefresh(false, true);
}

void BxSinglePage::scrollToTop() { m_view->scrollToTop(); }

// Common end of the three loads. A full list replaces the rows and a further page is appended;
// without a list the rows shown stay as they are.
void BxSinglePage::onGetList(bool full, const std::optional<QList<Bill>> &list, bool fromServer)
{
    // Comes before the test for a missing list, so that the indicator also stops after a failed
    // load.
    if (fromServer && m_onRefreshState)
        m_onRefreshState(false);
    if (!list) {
        if (m_loadingMore) {
            m_loadingMore = false;
            // Rebuilding after the flag is cleared hides the spinner in the footer.
            rebuildList();
        }
        return;
    }
    if (!m_list)
        m_list = std::make_unique<RangeBillListMonth>();
    QList<BillPtr> ptrs;
    for (const Bill &b : *list)
        ptrs << std::make_shared<Bill>(b);
    if (full) {
        m_list->refresh(ptrs);
        // Only a full list from the server renews the stamp. A local read must not, or it would
        // hold back the next server load; an appended page does not either.
        if (fromServer)
            functions::recordExpire(refreshStampKey(m_reimbursed));
    } else {
        m_list->append(ptrs);
        m_loadingMore = false;
    }
    // From here on an empty list means that there are no bills, and not that they are still to
    // come.
    m_loaded = true;
    // A bill that left this list (reimbursed, cancelled, deleted) leaves the selection too.
    QSet<qint64> present;
    present.reserve(m_list->billList.size());
    for (const BillPtr &p : m_list->billList)
        present.insert(p->id.value_or(0));
    // keepOnly sends no signal, hence the explicit bar rebuild below. That is needed even if the
    // selection is unchanged, as the list may have grown: 20 of 20 selected becomes 20 of 40.
    m_selection.keepOnly(present);
    rebuildList();
    rebuildBar();
}

// Turns the bills into rows and adds the footer, which is present even for an empty list, so
// placeMoreSpinner finds a last row.
void BxSinglePage::rebuildList()
{
    QList<BillListRow> rows = m_list ? BillListModel::rowsOf(*m_list) : QList<BillListRow>();
    BillListRow footer;
    footer.kind = BillListRow::Footer;
    footer.height = 96 + 32 + 96; // the spinner's box with its space around
    rows << footer;
    m_view->model()->setRows(rows);
    // The label waits for the first delivered list, so "no bills" does not flash up while loading.
    m_empty->setVisible(m_loaded && (!m_list || m_list->billList.isEmpty()));
    placeMoreSpinner();
}

// Adds up the selected bills: the reimbursed amount where there is one, otherwise the bill's own
// money, with a missing value as 0. The sum goes through Decimal::add, since plain doubles make
// 0.1 + 0.2 into 0.30000000000000004.
double BxSinglePage::totalOfSelection() const
{
    double sum = 0;
    for (const Bill &b : m_selection.bills())
        sum = Decimal::add(sum, b.hasBaoxiaoed() ? b.getBaoXiaoedMoney() : b.money.value_or(0));
    return sum;
}

bool BxSinglePage::allSelected() const
{
    // Comparing lengths is enough only as long as the selection is a subset of the list. keepOnly
    // after each load and the delete listener maintain that.
    return m_list && m_selection.length() == m_list->billList.size();
}

void BxSinglePage::setCustomMoney(std::optional<double> v)
{
    m_custom = v;
    // The bar's labels hold finished text, so a new amount shows only after a rebuild.
    rebuildBar();
}

void BxSinglePage::setDate(std::optional<QDateTime> d)
{
    m_date = std::move(d);
    rebuildBar();
}

void BxSinglePage::toggle(const Bill &bill)
{
    m_selection.toggle(bill);
    // An amount typed by hand belongs to the bills it was typed for. It is dropped unless exactly
    // one bill is now selected: going from 2 to 3 clears it, going from 0 to 1 does not.
    if (m_selection.length() != 1)
        setCustomMoney(std::nullopt);
}

void BxSinglePage::selectAll()
{
    // With everything selected the same cell works the other way round and empties the selection.
    if (allSelected()) {
        m_selection.clear();
        return;
    }
    // Only loaded bills can be selected. When scrolling brings in a further page, its bills are
    // not selected and the cell offers "select all" again.
    m_selection.addAll(bills());
    if (m_selection.length() != 1)
        setCustomMoney(std::nullopt);
}

void BxSinglePage::showInputMoney()
{
    QPointer<BxSinglePage> self(this);
    kelora_dialog::TextFieldArgs args;
    // The dialog works on plain strings and the formatters on editing values. Each adapter wraps
    // the old and new text with the cursor at the end and takes back only the text.
    for (const auto &f : KLMoneyFormatter::getInputFormatterForMoney())
        args.inputFormatters << [f](const QString &o, const QString &n) {
            return f->formatEditUpdate(TextEditingValue::collapsedAtEnd(o), TextEditingValue::collapsedAtEnd(n)).text;
        };
    // A decimal number without sign: a "-" or a letter is refused as it is typed.
    auto *validator = new MoneyValidator(2, 12);
    validator->setUnsigned(true);
    args.validator = validator;
    kelora_dialog::showTextFieldAlertDialog(
        this, S::baoxiao_custom_money(), QString(), fmt(realMoney()),
        [self](const QString &t) {
            if (!self)
                return;
            // NaN is the fallback for text that is no number, so that it is not mistaken for an
            // amount of 0.
            const double v = KLMoneyFormatter::string2Double(t, std::numeric_limits<double>::quiet_NaN());
            if (!BxPresenterImpl::isBookableAmount(v)) {
                functions::toastError(BxPresenterImpl::invalidAmountMessage());
                // A refused amount leaves the earlier custom amount in place.
                return;
            }
            self->setCustomMoney(v);
        },
        args);
}

void BxSinglePage::showDatePicker()
{
    QPointer<BxSinglePage> self(this);
    DatePickerWidget::Options o;
    // Opens on the date chosen before, or on the present moment if there is none.
    o.initialDate = m_date.value_or(QDateTime::currentDateTime());
    o.showTime = m_timeOpen;
    o.showQuickItems = true;
    o.onConfirm = [self](const QDateTime &t) {
        if (self)
            self->setDate(t);
    };
    DatePickerWidget::showInSheet(this, std::move(o));
}

// Leads to the confirmation, with a choice of account first if the asset feature is on. The sheet
// may also return no account, which then takes the same path as having the feature off.
void BxSinglePage::onNext()
{
    if (m_busy)
        return;
    if (!m_assetOpen) {
        onStartBaoXiao(std::nullopt);
        return;
    }
    ChooseAssetSheetWidget::Options o;
    o.title = QStringLiteral("选择报销入账账户");
    o.canChooseNull = true;
    QPointer<BxSinglePage> self(this);
    ChooseAssetSheetWidget::openSheet(this, o, [self](const std::optional<Asset> &asset) {
        // The confirmation opens 200 ms after the choice and not inside the sheet's callback. The
        // page can close in between, so self is tested again.
        if (self)
            QTimer::singleShot(200, self, [self, asset] {
                if (self)
                    self->onStartBaoXiao(asset);
            });
    });
}

// Asks for confirmation and then books the selected bills. With an account the question is a
// rich-text label showing its name in colour; without one it is a plain string, and exactly one of
// the two is passed to the dialog.
void BxSinglePage::onStartBaoXiao(const std::optional<Asset> &asset)
{
    if (m_busy)
        return;
    QPointer<BxSinglePage> self(this);
    platform_utils::DialogReactArgs args;
    QString message;
    if (asset) {
        // The name is escaped because the label reads HTML: a name such as "A<B" would otherwise
        // be taken as markup.
        auto *msg = new QLabel(QStringLiteral("确定要将所选账单入账到 <span style=\"color:%1\">%2</span> 吗？")
                                   .arg(AppTheme::current().secondary.name(), asset->name.value_or(QString()).toHtmlEscaped()));
        msg->setTextFormat(Qt::RichText);
        msg->setWordWrap(true);
        args.messageWidget = msg;
    } else {
        message = QStringLiteral("确定不选择账户而直接完成报销吗？");
    }
    args.confirmCallback = [self, asset] {
        // Tested again on confirmation, since another run may have started while the dialog was
        // open.
        if (!self || self->m_busy)
            return;
        async::startDetached([](QPointer<BxSinglePage> self, std::optional<Asset> asset) -> QCoro::Task<> {
            // Selection, amount and date are copied before the wait. A reload or a deletion can
            // change the page's own values while the server works, and the request must keep what
            // the user confirmed.
            const QList<Bill> selection = self->m_selection.bills();
            const double real = self->realMoney();
            const std::optional<QDateTime> date = self->m_date;
            QPointer<Overlay> loading = self->beginBusy();
            const bool ok = co_await self->m_presenter.doBaoxiao(asset, selection, real, date);
            // The overlay has its own QPointer and is dismissed before the page is tested, so it
            // does not stay on screen when the page has gone.
            if (loading)
                loading->dismiss();
            if (!self)
                co_return;
            self->m_busy = false;
            if (ok) {
                // The amount goes first, because clear() signals a change and rebuilds the bar at
                // once. On failure both stay, so the user can try again with the same bills.
                self->m_custom.reset();
                self->m_selection.clear();
            }
        }(self, asset), "baoxiao");
    };
    platform_utils::showDialogReact(this, S::common_tips(),
                                    asset ? std::nullopt : std::optional<QString>(message), args);
}

// The counterpart for the reimbursed tab. It follows the same steps as onStartBaoXiao but needs
// only the bills, with no account, amount or date.
void BxSinglePage::onCancelBaoxiao()
{
    if (m_busy)
        return;
    QPointer<BxSinglePage> self(this);
    platform_utils::DialogReactArgs args;
    args.confirmCallback = [self] {
        if (!self || self->m_busy)
            return;
        async::startDetached(
            [](QPointer<BxSinglePage> self) -> QCoro::Task<> {
                // Copied for the same reason as in onStartBaoXiao: the selection can change during
                // the wait.
                const QList<Bill> selection = self->m_selection.bills();
                QPointer<Overlay> loading = self->beginBusy();
                const bool ok = co_await self->m_presenter.unDoBaoxiao(selection);
                if (loading)
                    loading->dismiss();
                if (!self)
                    co_return;
                self->m_busy = false;
                if (ok)
                    self->m_selection.clear();
            }(self),
            "unbaoxiao");
    };
    platform_utils::showDialogReact(this, S::common_cancel(), QStringLiteral("确定要取消已经报销的账单吗？"), args);
}

// Each caller has to reset m_busy once the answer is there, after a failure too, or the tab would
// refuse further bookings.
Overlay *BxSinglePage::beginBusy()
{
    // Until the server answers, the bar still shows the same bills: a second press would send
    // them again and move the account a second time.
    m_busy = true;
    return kelora_dialog::showLoadingDialog(this);
}

// Throws the bar away and builds it anew from the selection, amount, date and theme. Nothing in it
// is updated in place, so whatever changes one of these has to call this method.
void BxSinglePage::rebuildBar()
{
    delete m_bar;
    m_bar = nullptr;
    // With nothing selected there is no bar, and m_bar stays null, which placeBar checks for.
    if (m_selection.length() == 0)
        return;
    const Theme &t = AppTheme::current();
    m_bar = new BottomPanel(this);
    m_bar->setObjectName(QStringLiteral("bxBar"));
    auto *col = new QVBoxLayout(m_bar);
    col->setContentsMargins(16, 4, 16, 4);
    col->setSpacing(0);
    const bool all = allSelected();
    const QColor allColor = all ? t.secondary : t.textMain;
    // An icon above its text, both in the cell's colour.
    auto cell = [&](const QString &icon, const QString &label, const QColor &c, bool bold,
                    std::function<void()> onTap, const QString &name) {
        // Made without a parent; the layout it is added to hands it to the bar, which deletes it
        // along with itself.
        auto *box = new TapBox(std::move(onTap));
        box->setObjectName(name);
        auto *l = new QVBoxLayout(box);
        l->setContentsMargins(12, 12, 12, 12);
        l->setSpacing(2);
        auto *glyph = new QLabel;
        glyph->setObjectName(name + QStringLiteral("Icon"));
        glyph->setPixmap(kit_icons::tinted(icon, QSize(24, 24), c, devicePixelRatioF()));
        glyph->setAlignment(Qt::AlignCenter);
        l->addWidget(glyph);
        auto *lab = text(label, 12, c, bold);
        lab->setObjectName(name + QStringLiteral("Text"));
        lab->setAlignment(Qt::AlignCenter);
        l->addWidget(lab);
        return box;
    };
    // Amount and date can be set only while booking, so the reimbursed tab shows just the row of
    // cells.
    if (!m_reimbursed) {
        auto *money = new TapBox([this] { showInputMoney(); });
        money->setObjectName(QStringLiteral("bxMoneyRow"));
        auto *ml = new QHBoxLayout(money);
        ml->setContentsMargins(0, 10, 0, 10);
        auto *titles = new QVBoxLayout;
        titles->addWidget(text(S::baoxiao_money(), 15, t.textMain));
        titles->addWidget(text(S::baoxiao_money_hint(), 12, t.hintColor));
        ml->addLayout(titles);
        ml->addStretch(1);
        auto *values = new QVBoxLayout;
        auto *real = text(fmt(realMoney()), 15, t.secondary);
        real->setObjectName(QStringLiteral("bxRealMoney"));
        real->setAlignment(Qt::AlignRight);
        values->addWidget(real);
        auto *total = text(S::baoxiao_money_total_select() + QStringLiteral(": ") + fmt(totalOfSelection()), 11, t.hintColor);
        total->setAlignment(Qt::AlignRight);
        values->addWidget(total);
        ml->addLayout(values);
        ml->addWidget(text(QStringLiteral("›"), 18, t.hintColor));
        col->addWidget(money);
        col->addWidget(divider());
        auto *date = new TapBox([this] { showDatePicker(); });
        date->setObjectName(QStringLiteral("bxDateRow"));
        auto *dl = new QHBoxLayout(date);
        dl->setContentsMargins(0, 10, 0, 10);
        dl->addWidget(text(S::baoxiao_date(), 15, t.textMain));
        dl->addStretch(1);
        // Without a chosen date the row shows the time of this rebuild. m_date itself stays empty
        // and goes to doBaoxiao that way.
        const qint64 sec = (m_date ? *m_date : QDateTime::currentDateTime()).toSecsSinceEpoch();
        dl->addWidget(text(m_timeOpen ? date_utils::time2DateTimeNoSecond(sec) : date_utils::time2Date(sec), 14, t.textMain));
        dl->addWidget(text(QStringLiteral("›"), 18, t.hintColor));
        col->addWidget(date);
        col->addWidget(divider());
    }
    auto *cells = new QHBoxLayout;
    cells->setSpacing(0);
    const QString selectIcon = QStringLiteral("assets/icons/ic_select_all.svg");
    const QString doneIcon = QStringLiteral("assets/icons/ic_done_all.svg");
    cells->addWidget(cell(
                         selectIcon, all ? QStringLiteral("取消全选") : QStringLiteral("全选"), allColor,
                         false, [this] { selectAll(); }, QStringLiteral("bxSelectAll")),
                     1);
    // The two tabs differ in the second cell: booking shows the amount that will be booked, which
    // can be a custom one, while cancelling shows the sum of the selected bills.
    if (!m_reimbursed)
        cells->addWidget(cell(
                             doneIcon, QStringLiteral("下一步(") + fmt(realMoney()) + QLatin1Char(')'),
                             t.secondary, true, [this] { onNext(); }, QStringLiteral("bxNext")),
                         1);
    else
        cells->addWidget(
            cell(
                doneIcon, QStringLiteral("取消报销(") + fmt(totalOfSelection()) + QLatin1Char(')'),
                argb(0xFFE53935), true, [this] { onCancelBaoxiao(); }, QStringLiteral("bxCancel")),
            1);
    col->addLayout(cells);
    m_bar->show();
    // Placed only now, because the height comes from the size hint of the finished layout.
    placeBar();
}

void BxSinglePage::placeBar()
{
    if (!m_bar)
        return;
    const int h = m_bar->sizeHint().height();
    // The bar lies over the bottom of the list, which keeps its full height. For a page 600 px
    // high and a bar of 150 px it starts at y = 450.
    m_bar->setGeometry(0, height() - h, width(), h);
    m_bar->raise();
}

// ---- page

BxManagePage::BxManagePage(int initialIndex, QWidget *parent) : BasePage(parent)
{
    setObjectName(QStringLiteral("BxManagePage"));
    m_pages = new SlidingPages;
    m_notDone = new BxSinglePage(false, [this](bool on) {
        // Both tabs share one refresh button, so a tab's report counts only while that tab is the
        // current one.
        if (m_refresh && m_index == 0)
            m_refresh->updateRefreshState(on);
    });
    m_done = new BxSinglePage(true, [this](bool on) {
        if (m_refresh && m_index == 1)
            m_refresh->updateRefreshState(on);
    });
    m_pages->addPage(m_notDone);
    m_pages->addPage(m_done);
    connect(m_pages, &SlidingPages::swipedTo, this, [this](int i) { onPageChange(i); });
    m_switch = new CupertinoSlidingSegmentedControl({new CupertinoSegmentedControlItemWidget(S::baoxiao_not()),
                                                     new CupertinoSegmentedControlItemWidget(S::baoxiao_ed())},
                                                    0, [this](int i) { onPageChange(i); });
    KLAppBar::Options o;
    o.titleWidget = m_switch;
    o.centerTitle = true;
    // The current tab is looked up at the time of the tap, so the bar scrolls the list that is
    // showing.
    o.onTap = [this] { tab(m_index)->scrollToTop(); };
    // The button is offered only on a PC and with a login; elsewhere m_refresh is not created
    // here, which is why the callbacks above test it.
    if (DeviceUtils::isPCDevice() && AccountManager::instance().isLoggedIn()) {
        m_refresh = new KLRefreshButton(KLRefreshButton::Style::AppBar, [this] { tab(m_index)->doForceRefresh(); });
        m_refresh->setObjectName(QStringLiteral("bxRefresh"));
        o.actions = {m_refresh};
    }
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new KLAppBar(o));
    col->addWidget(m_pages, 1);
    // The page opens on its tab without sliding there.
    m_index = qBound(0, initialIndex, 1);
    // Switch and pages are both set from the clamped index, so a requested index of 5 opens tab 1
    // in both.
    m_switch->setGroupValue(m_index);
    m_pages->setCurrentIndex(m_index, false);
}

void BxManagePage::onPageChange(int index)
{
    // Reached from a swipe and from the switch. After a swipe the pages are already there and
    // m_index is not; after a tap both still differ. Only when both agree is there nothing to do,
    // which also ends a repeated call.
    if (index == m_index && m_pages->currentIndex() == index)
        return;
    m_index = index;
    m_switch->setGroupValue(index);
    m_pages->setCurrentIndex(index);
}

namespace baoxiao_module {
void install()
{
    // Registers the page under the name "baoxiao". Without an "index" argument it opens on 0, the
    // tab of bills not yet reimbursed.
    home_hooks::setPageFactory(QStringLiteral("baoxiao"), [](const QVariantMap &args) -> QWidget * {
        return new BxManagePage(args.value(QStringLiteral("index"), 0).toInt());
    });
}
} // namespace baoxiao_module
