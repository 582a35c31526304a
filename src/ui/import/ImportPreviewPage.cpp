/*
 * Shows what an import pack holds and sends the user's answer, confirm or cancel, to the server.
 * The constructor turns headerItems() into card rows, adds the bill rows and puts two buttons
 * below the scrolling part; a page without a pack gets a message and no buttons. confirmResult()
 * locks the page through m_confirmState and detaches sendAnswer(), which stores returned
 * categories, starts the refreshes after a confirm and closes the page. A failed answer unlocks
 * both buttons for another try.
 */
#include "ui/import/ImportPreviewPage.h"

#include "utils/SessionHooks.h"
#include "core/sync/DataSyncer.h"
#include "core/async/Detach.h"
#include "core/eventbus/EventBus.h"
#include "core/network/api/ImportAPI.h"
#include "database/CategoryDao.h"
#include "texts/S.h"
#include "ui/account/AccountNav.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/billrow/BillRowPainter.h"
#include "ui/currency/CurrencyViews.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/SmallViews.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/DeviceUtils.h"
#include "utils/logger.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QString countText(qint64 n)
{
    return QString::number(n) + S::common_tiao();
}
} // namespace

ImportPreviewPage::ImportPreviewPage(const std::optional<ImportPack> &pack, QWidget *parent)
    : BasePage(parent)
    , m_pack(pack)
{
    setObjectName(QStringLiteral("ImportPreviewPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Made before the app bar because the bar's options name it as the target for scrolling to the
    // top.
    auto *scroll = new QScrollArea;
    KLAppBar::Options bar;
    bar.title = S::import_preview_title();
    bar.withDivider = true;
    bar.scrollToTopTarget = scroll;
    col->addWidget(new KLAppBar(bar, this));
    // Without a pack the page ends here and both button pointers stay null. confirmResult() tests
    // the pack for this reason before it touches a button.
    if (!m_pack) {
        delete scroll;
        auto *error = new StyledLabel(QStringLiteral("导入错误"), roles::bodyMedium, this);
        error->setAlignment(Qt::AlignCenter);
        col->addWidget(error, 1);
        return;
    }
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *cl = new QVBoxLayout(content);
    cl->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QWidget;
    auto *il = new QVBoxLayout(inner);
    il->setContentsMargins(12, 0, 12, 96);
    il->setSpacing(0);
    const QList<HeaderItem> header = headerItems();
    // With the items summary heading, new accounts, bill heading, row 1 closes its card because
    // item 2 is a heading. Item 2 comes last but stays open, as the bill rows continue its card;
    // without bills the last row closes the card itself.
    for (int i = 0; i < header.size(); ++i) {
        // A row closes its card (rounded bottom) when a heading or the end follows it.
        const bool last = i + 1 == header.size() ? m_pack->billList.isEmpty() : header.at(i + 1).isGroup;
        il->addWidget(_buildHeaderItem(header.at(i), last));
    }
    for (const ImportBill &b : m_pack->billList) {
        auto *row = bill_item::buildImportBillItemRow(b);
        row->setObjectName(QStringLiteral("importBill"));
        il->addWidget(row);
    }
    if (!m_pack->billList.isEmpty()) {
        // The bill card's rounded foot.
        auto *foot = new CardBox;
        foot->setCorners(base::buildRoundCorner(false, true));
        foot->setFixedHeight(8);
        il->addWidget(foot);
    }
    cl->addWidget(currency_views::centredColumn(inner));
    cl->addStretch(1);
    scroll->setWidget(content);
    col->addWidget(scroll, 1);

    auto *barWidget = new BottomPanel(this);
    barWidget->setObjectName(QStringLiteral("importPreviewBar"));
    auto *bl = new QVBoxLayout(barWidget);
    bl->setContentsMargins(0, 0, 0, 0);
    // The buttons line up with the list's column on wide windows.
    auto *buttons = new QWidget;
    auto *h = new QHBoxLayout(buttons);
    h->setContentsMargins(12, 12, 12, DeviceUtils::isPCDevice() ? 12 : 0);
    h->setSpacing(12);
    const Theme &t = AppTheme::current();
    ProcessButton::Options cancel;
    cancel.text = S::import_preview_btn_cancel();
    cancel.bgColor = t.cardColor;
    cancel.textColor = t.hintColor;
    cancel.onPressed = [this] { confirmResult(false); };
    m_cancel = new ProcessButton(cancel, buttons);
    m_cancel->setObjectName(QStringLiteral("importCancel"));
    ProcessButton::Options confirm;
    confirm.text = S::import_preview_btn_confirm();
    confirm.onPressed = [this] { confirmResult(true); };
    m_confirm = new ProcessButton(confirm, buttons);
    m_confirm->setObjectName(QStringLiteral("importConfirm"));
    h->addWidget(m_cancel, 1);
    h->addWidget(m_confirm, 1);
    bl->addWidget(currency_views::centredColumn(buttons));
    col->addWidget(barWidget);
}

// Lists the rows in display order: the summary heading, the new names, the bill counts and then
// the bill heading. Empty lists and counts that are missing or zero get no row, so the summary
// heading may stand alone. Without a pack the list is empty.
QList<ImportPreviewPage::HeaderItem> ImportPreviewPage::headerItems()
{
    QList<HeaderItem> items;
    if (!m_pack)
        return items;
    const ImportPack &p = *m_pack;
    items << HeaderItem{S::import_preview_summary(), QString(), {}, true};
    auto listed = [this, &items](const QString &title, const QList<QString> &names) {
        if (names.isEmpty())
            return;
        // The action keeps its own copies of the title and names, since it runs on a later tap,
        // long after this method's locals are gone. An item with an action is drawn as tappable by
        // _buildHeaderItem().
        items << HeaderItem{title, countText(names.size()), [this, title, names] { showNames(title, names); }, false};
    };
    listed(S::import_preview_new_asset(), p.newAccounts);
    listed(S::import_preview_new_spend_cate(), p.newSpendCates);
    listed(S::import_preview_new_income_cate(), p.newIncomeCates);
    if (p.spendCount.value_or(0) > 0)
        items << HeaderItem{S::import_preview_bill_spend(), countText(*p.spendCount), {}, false};
    if (p.incomeCount.value_or(0) > 0)
        items << HeaderItem{S::import_preview_bill_income(), countText(*p.incomeCount), {}, false};
    if (p.transferCount.value_or(0) > 0)
        items << HeaderItem{S::import_preview_bill_transfer(), countText(*p.transferCount), {}, false};
    // The same test decides in the constructor whether bill rows and the card's foot follow, so
    // the heading and its bills appear together.
    if (!p.billList.isEmpty()) {
        const qint64 count = p.count.value_or(0);
        QString line = S::import_preview_bill_count_prefix() + QString::number(count) + S::import_preview_bill_count_suffix();
        // The pack may carry fewer bills than it counts. With a count of 120 and 50 bills in the
        // list, the line names 120 and then adds that 50 are shown; with 120 in the list the
        // addition is left out.
        if (p.billList.size() < count)
            line += QStringLiteral("，") + S::import_preview_bill_count_more_prefix() + countText(p.billList.size());
        items << HeaderItem{S::bill_list_title(), line, {}, true};
    }
    return items;
}

// A heading opens a new card with rounded top corners and ignores lastInGroup. Other items become
// option rows, with lastInGroup marking the one that ends the card.
QWidget *ImportPreviewPage::_buildHeaderItem(const HeaderItem &item, bool lastInGroup)
{
    if (item.isGroup) {
        auto *w = new CardBox;
        w->setCorners(base::buildRoundCorner(true));
        w->setObjectName(QStringLiteral("importGroup"));
        auto *v = new QVBoxLayout(w);
        v->setContentsMargins(16, 12, 16, 8);
        v->setSpacing(2);
        v->addWidget(new StyledLabel(item.title, [](const Theme &t) { return t.bodyMedium.withWeight(700); }, w));
        if (!item.value.isEmpty()) {
            auto *value = new StyledLabel(item.value, [](const Theme &t) { return t.bodySmall.withColor(t.hintColor); }, w);
            value->setObjectName(QStringLiteral("groupValue"));
            v->addWidget(value);
        }
        // The gap above a card belongs to this wrapper; as a margin of the card's own layout it
        // would lie inside the card.
        auto *wrap = new QWidget;
        auto *wl = new QVBoxLayout(wrap);
        wl->setContentsMargins(0, 12, 0, 0);
        wl->addWidget(w);
        return wrap;
    }
    QWidget *trailing = new QWidget;
    auto *th = new QHBoxLayout(trailing);
    th->setContentsMargins(0, 0, 0, 0);
    th->setSpacing(2);
    // Copies whether there is an action as a flag, because item is a reference the style function
    // can't rely on later. Tappable values take the accent colour and an arrow, plain ones the
    // hint colour.
    auto *value = new StyledLabel(item.value, [tap = bool(item.action)](const Theme &t) {
        return t.bodyMedium.withColor(tap ? t.secondary : t.hintColor);
    });
    value->setObjectName(QStringLiteral("headerValue"));
    th->addWidget(value);
    if (item.action)
        th->addWidget(new ArrowIndicator(trailing));
    OptionItem::Options o;
    o.title = item.title;
    o.trailingWidget = trailing;
    o.onTap = item.action;
    o.lastInGroup = lastInGroup;
    auto *row = new OptionItem(o);
    row->setObjectName(QStringLiteral("importHeader"));
    return row;
}

void ImportPreviewPage::showNames(const QString &title, const QStringList &names)
{
    // The list is for reading: choosing a name runs an empty callback.
    auto *sheet = new SimpleOptionListSheet(names, title, [](int, const QString &) {});
    base::showSheet(this, sheet);
}

// m_confirmState is -1 while no answer is out, 1 for a confirm and 0 for a cancel. The first press
// takes the state, so neither button can send a second answer until sendAnswer() sets it back to
// -1.
void ImportPreviewPage::confirmResult(bool confirm)
{
    if (m_confirmState != -1 || !m_pack)
        return;
    m_confirmState = confirm ? 1 : 0;
    (confirm ? m_confirm : m_cancel)->setLoading(true);
    async::startDetached(sendAnswer(confirm), "import answer");
}

// The pack's id is read before the first suspension, while the page still exists. After it the
// page may be gone: the work that concerns the whole app goes on regardless, and what touches the
// page tests self first.
QCoro::Task<> ImportPreviewPage::sendAnswer(bool confirm)
{
    QPointer<ImportPreviewPage> self(this);
    // A thrown request is only logged: it must not leave both buttons dead.
    APIResult<ImportResult> res = co_await async::awaitLogged(
        ImportAPI().confirmResult(session_hooks::userIdOrEmpty(), m_pack->id.value_or(0), confirm), {},
        QStringLiteral("import answer failed: "));
    if (res.ec == 200) {
        // Stored before the refresh event goes out, so that whoever reloads on it can find the new
        // categories. A failed write is logged and the page still closes, because the server has
        // already taken the answer.
        if (res.data && !res.data->cates.isEmpty()) {
            try {
                CategoryDao().saveAll(res.data->cates);
            } catch (const std::exception &e) {
                logger::w(QStringLiteral("import categories not stored: ") + QString::fromUtf8(e.what()));
            }
        }
        // A cancelled import brings no bills, so neither the bill list nor the accounts are
        // refreshed.
        if (confirm) {
            EventBus::instance().sendEvent(QStringLiteral("bill.main_refresh_force"));
            // The server booked the imported bills on the accounts: no account page need be
            // open to take their balances.
            async::startDetached(DataSyncer::instance().followServer(), "accounts after an import");
        }
        if (self)
            account_nav::closePage(self);
        co_return;
    }
    if (!self)
        co_return;
    // The answer was not accepted: the state is free again and both buttons stop loading, so the
    // user may repeat the choice or change it.
    m_confirmState = -1;
    m_confirm->setLoading(false);
    m_cancel->setLoading(false);
}
