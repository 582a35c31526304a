/*
 * Shows the user's saved cards as a page with type chips, a drag-to-sort list and the actions on a
 * card. The page holds no card data itself: the presenter owns the shown cards, the type counts
 * and the chosen type, and the page builds its whole widget tree anew from them after each change.
 * The list view works on a copy of the cards and reports taps and drops by index; the page applies
 * a drop to the presenter's list and offers a save bar until the order is saved or discarded. The
 * presenter is created shortly after start, so nothing can be rebuilt before then.
 */
#include "ui/card/list/CardManage.h"

#include "core/HelpSite.h"
#include "core/UiSeams.h"
#include "core/async/Detach.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/base/WebPage.h"
#include "ui/card/CardItemWidget.h"
#include "ui/card/submit/CardSubmit.h"
#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/SmallViews.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/sheet/ListSheet.h"
#include "ui/widget/tipssheet/TipsSheets.h"
#include "utils/DeviceUtils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The card notebook guide on the help site; no site, no help links.
QString guideUrl()
{
    return help_site::url(QStringLiteral("/plugin/card_manage.html"));
}
// Stored per user once the sort guide has been acknowledged, which keeps it from being shown
// again.
const QString kGuideKey = QStringLiteral("show_user_card_sort_guide2");

// Type -1 is not a card type here but the entry that stands for all cards.
QString chipText(qint64 type, qint64 count)
{
    const QString name = type == -1 ? S::all() : card_text::typeText(type);
    return name + QStringLiteral("(") + QString::number(count) + QStringLiteral(")");
}
} // namespace

// ---- list

CardListView::CardListView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cardList"));
    setMouseTracking(false);
}

// Handles need a reorderable list, so asking for them on a list that can't be reordered shows
// none. A drag in progress is dropped, because its index belongs to the previous cards. The
// minimum height matters inside the resizable scroll area: without it the view would be squeezed
// to the viewport instead of scrolling.
void CardListView::setCards(const QList<Card> &cards, bool reorderable, bool handles)
{
    m_cards = cards;
    m_reorderable = reorderable;
    m_handles = handles && reorderable;
    m_dragging = -1;
    setMinimumHeight(sizeHint().height());
    updateGeometry();
    update();
}

// The extra 64 leave free space below the last row: three cards give 3 * 104 + 64 = 376.
QSize CardListView::sizeHint() const
{
    return {360, int(m_cards.size()) * card_item::kRowHeight + 64};
}

// Rows are at most 720 wide and centred: a view 1000 wide puts them at x = 140. Painting, hit
// testing and the drag handle all start from this rectangle.
QRect CardListView::rowRect(int i) const
{
    const int w = qMin(width(), 720);
    const int x = (width() - w) / 2;
    return QRect(x, i * card_item::kRowHeight, w, card_item::kRowHeight);
}

// Tests the visible card and not the whole row, so a point in the side margins or in the 12-pixel
// gap above a card hits nothing and gives -1.
int CardListView::indexAt(const QPoint &p) const
{
    for (int i = 0; i < m_cards.size(); ++i)
        if (rowRect(i).adjusted(12, 12, -12, 0).contains(p))
            return i;
    return -1;
}

// Returns a gap between rows, not a row: 0 is above the first card and the card count is below the
// last. The pointer's height is rounded to the nearest row boundary, so y = 150 (1.44 rows) gives
// gap 1 and y = 160 (1.54 rows) gives gap 2.
int CardListView::dropIndex() const
{
    const int centre = m_dragY;
    int idx = int(std::floor(double(centre) / card_item::kRowHeight + 0.5));
    return qBound(0, idx, int(m_cards.size()));
}

// The dragged row is left out of the loop, which keeps its old place blank, and is painted last so
// that it lies over the other rows and the drop line.
void CardListView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const Theme &t = AppTheme::current();
    for (int i = 0; i < m_cards.size(); ++i) {
        if (i == m_dragging)
            continue;
        card_item::paint(p, rowRect(i), m_cards[i], t, m_handles);
    }
    if (m_dragging >= 0) {
        const int target = dropIndex();
        p.setPen(QPen(t.secondary, 2));
        // Halfway into the 12-pixel gap above the target row's card, so the line falls between two
        // cards.
        const int y = target * card_item::kRowHeight + 6;
        const QRect r = rowRect(0);
        p.drawLine(r.left() + 12, y, r.right() - 12, y);
        QRect lifted = rowRect(m_dragging);
        // Keeps the middle of the lifted row at the pointer's height, wherever in the handle the
        // press was.
        lifted.moveTop(m_dragY - card_item::kRowHeight / 2);
        card_item::paint(p, lifted, m_cards[m_dragging], t, m_handles, true);
    }
}

// A press on the handle starts the drag at once, without a minimum distance. A press elsewhere on
// a card is only remembered, and the release decides whether it was a tap.
void CardListView::mousePressEvent(QMouseEvent *e)
{
    m_pressed = indexAt(e->position().toPoint());
    m_pressPos = e->position().toPoint();
    if (m_pressed >= 0 && m_handles && card_item::handleRect(rowRect(m_pressed)).contains(m_pressPos)) {
        m_dragging = m_pressed;
        m_dragY = m_pressPos.y();
        update();
    }
}

void CardListView::mouseMoveEvent(QMouseEvent *e)
{
    if (m_dragging < 0)
        return;
    // Clamped to the view, so a pointer that leaves it still has a drop position at the nearest
    // end.
    m_dragY = qBound(0, int(e->position().y()), height());
    update();
}

// Ends a drag or completes a tap, never both: the drag branch returns before the tap test.
void CardListView::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_dragging >= 0) {
        const int from = m_dragging;
        const int to = dropIndex();
        // Must come after dropIndex() has been read and before the signal, whose receiver replaces
        // this view while the call is still running.
        m_dragging = -1;
        update();
        // The gaps just above and just below the dragged row leave the order as it is. Dragging
        // row 1 to gap 1 or 2 therefore reports nothing.
        if (to != from && to != from + 1)
            emit reordered(from, to);
        return;
    }
    const int i = indexAt(e->position().toPoint());
    // Press and release must land on the same card, so sliding off a card before letting go
    // cancels the tap.
    if (i >= 0 && i == m_pressed && e->button() == Qt::LeftButton)
        emit cardTapped(i);
    m_pressed = -1;
}

// ---- page

CardManage::CardManage(QWidget *parent) : BasePage(parent)
{
    setObjectName(QStringLiteral("cardManagePage"));
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(0);
    // A placeholder holds the page until the first rebuild() replaces it.
    m_content = new LazyLoadEmptyPage(S::card_manage_title(), !Responsive::isMobile(this));
    m_col->addWidget(m_content);
}

CardManage::~CardManage() = default;

// The first load waits 250 ms, and the presenter doesn't exist until then. Methods that can run
// earlier, such as rebuild() and the event handlers, have to check for it.
void CardManage::onStart()
{
    QPointer<CardManage> self(this);
    QTimer::singleShot(250, this, [self] {
        if (!self)
            return;
        self->m_presenter = std::make_shared<CardManagePresenterImpl>();
        self->m_presenter->setView(self.data());
        async::startDetached(self->m_presenter->refreshAuto(), "cards");
    });
}

// A submitted card reloads the list in any case; an account change does so only when nobody is
// logged in afterwards. Events that arrive before the presenter exists are ignored, since the
// first load follows anyway.
page_events::EventMap CardManage::initEventBus()
{
    QPointer<CardManage> self(this);
    page_events::EventMap map;
    map << qMakePair(QStringLiteral("card.submit"), page_events::Handler([self](const QVariant &) {
                         if (self && self->m_presenter)
                             async::startDetached(self->m_presenter->refreshAuto(), "cards");
                     }));
    map << qMakePair(QStringLiteral("account.change"), page_events::Handler([self](const QVariant &) {
                         if (self && self->m_presenter && !home_hooks::isLoggedIn())
                             async::startDetached(self->m_presenter->refreshAuto(), "cards");
                     }));
    return map;
}

bool CardManage::isEmptyList() const
{
    return !m_presenter || m_presenter->shownCards.isEmpty();
}

// A list from the server ends the unsaved state of the order and stops the refresh spinner; a
// local list leaves both alone. The flag has to be cleared before rebuild(), which reads it to
// decide on the save bar.
void CardManage::onGetList(bool fromServer)
{
    m_loaded = true;
    if (fromServer) {
        m_orderChanged = false;
        if (m_refresh)
            m_refresh->stopRefresh();
    }
    rebuild();
    // Scheduled once per page, on the first list delivered, however often the list reloads later.
    if (!m_guideScheduled) {
        m_guideScheduled = true;
        QPointer<CardManage> self(this);
        QTimer::singleShot(300, this, [self] {
            if (self)
                self->_showSortGuide();
        });
    }
    emit listDelivered(fromServer);
}

void CardManage::onDelete()
{
    rebuild();
}

QStringList CardManage::chipTexts() const
{
    QStringList out;
    if (m_presenter)
        for (const auto &[type, count] : m_presenter->typeCounts)
            out << chipText(type, count);
    return out;
}

void CardManage::setSortMode(bool on)
{
    m_sortMode = on;
    rebuild();
}

// Reached from the chips, which exist only after a rebuild with a presenter. Switching the type
// also takes the save bar away, so the flag is cleared before the rebuild.
void CardManage::chooseType(qint64 type)
{
    m_presenter->changeType(type);
    m_orderChanged = false;
    rebuild();
}

// Replaces the whole content with widgets built from the presenter's present state and the page's
// flags. It does nothing without a presenter. Any pointer into the old content is invalid
// afterwards, so callers must not keep the list view or the save button across this call.
void CardManage::rebuild()
{
    if (!m_presenter)
        return;
    if (m_content) {
        m_col->removeWidget(m_content);
        m_content->hide();
        // Deleted later and not at once, because the rebuild is often started by a signal from a
        // chip, action or list inside this very content, whose code is still on the stack.
        m_content->deleteLater();
    }
    // Both may stay unset below: there is no list without cards and no save button without a
    // changed order.
    m_listView = nullptr;
    m_saveButton = nullptr;
    const Theme &t = AppTheme::current();
    QPointer<CardManage> self(this);
    auto *page = new QWidget;
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // With two entries or fewer the strip is left out, as there is hardly anything to choose
    // between.
    const bool showTypes = m_presenter->typeCounts.size() > 2;
    const bool hasCards = !m_presenter->shownCards.isEmpty();
    KLAppBar::Options bar;
    bar.title = S::card_manage_title();
    bar.centerTitle = !Responsive::isMobile(this);
    // The strip draws its own bottom border, so the bar's divider is shown only when the strip is
    // absent.
    bar.withDivider = !showTypes;
    if (DeviceUtils::isPCDevice()) {
        auto *refresh = new KLRefreshButton(KLRefreshButton::Style::AppBar, [self] {
            if (self && self->m_presenter)
                async::startDetached(self->m_presenter->refreshByUser(), "cards");
        });
        refresh->setObjectName(QStringLiteral("cardRefreshButton"));
        m_refresh = refresh;
        bar.actions << refresh;
    }
    if (hasCards) {
        KLAppBar::BarAction sort;
        sort.title = S::common_sort();
        sort.tooltips = S::common_sort();
        // The sort action is a toggle, and the highlighted title marks it as on.
        if (m_sortMode) {
            TextStyle on;
            on.size = 14;
            on.color = t.secondary;
            sort.titleTextStyle = on;
        }
        auto *sortAction = KLAppBar::buildSimpleBarAction(
            [self] {
                if (self)
                    self->setSortMode(!self->m_sortMode);
            },
            sort);
        sortAction->setObjectName(QStringLiteral("cardSortAction"));
        bar.actions << sortAction;
    }
    if (hasCards && !guideUrl().isEmpty()) {
        KLAppBar::BarAction help;
        help.title = QStringLiteral("?");
        help.tooltips = S::common_help();
        bar.actions << KLAppBar::buildSimpleBarAction(
            [self] {
                if (self)
                    self->_gotoUserGuide();
            },
            help);
    }
    KLAppBar::BarAction add;
    add.iconAsset = QStringLiteral("assets/icons/ic_appbar_add.png");
    add.icon = KIcon::Add;
    add.tooltips = S::asset_add();
    auto *addAction = KLAppBar::buildSimpleBarAction(
        [self] {
            if (self)
                self->addCard();
        },
        add);
    addAction->setObjectName(QStringLiteral("cardAddAction"));
    bar.actions << addAction;
    col->addWidget(new KLAppBar(bar));
    if (showTypes) {
        auto *strip = new QScrollArea;
        strip->setObjectName(QStringLiteral("cardTypeBar"));
        strip->setFixedHeight(48);
        strip->setFrameShape(QFrame::NoFrame);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        AppTheme::follow(strip, [strip](const Theme &th) {
            strip->setStyleSheet(
                QStringLiteral("QScrollArea#cardTypeBar { background: %1; border-bottom: 1px solid %2; }")
                    .arg(th.cardColor.name(), th.dividerColor.name()));
        });
        auto *chips = new QWidget;
        chips->setStyleSheet(QStringLiteral("background: transparent;"));
        auto *row = new QHBoxLayout(chips);
        row->setContentsMargins(12, 8, 24, 8);
        row->setSpacing(8);
        for (const auto &[type, count] : m_presenter->typeCounts) {
            auto *chip = new KitButton(chipText(type, count), KitButton::Kind::Filled);
            chip->setObjectName(QStringLiteral("cardTypeChip"));
            const bool on = type == m_presenter->currentType;
            AppTheme::follow(chip, [chip, on](const Theme &th) {
                chip->setFill(on ? th.secondary : th.chipBackground);
                chip->setTextColor(on ? th.onSecondary : th.textMain);
            });
            chip->setRadius(16);
            chip->setPaddings(12, 4);
            // A plain copy for the lambda: language versions before C++20 don't allow capturing a
            // structured binding.
            const qint64 ty = type;
            connect(chip, &KitButton::activated, this, [self, ty] {
                if (self)
                    self->chooseType(ty);
            });
            row->addWidget(chip);
        }
        row->addStretch(1);
        strip->setWidget(chips);
        strip->setWidgetResizable(true);
        col->addWidget(strip);
    }
    if (hasCards) {
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_listView = new CardListView;
        // Reordering is offered only while all cards are shown. With a type chosen, sort mode can
        // be on but no handles appear.
        m_listView->setCards(m_presenter->shownCards, m_presenter->currentType == -1, m_sortMode);
        connect(m_listView, &CardListView::cardTapped, this, [self](int i) {
            // The index comes from the view's own copy of the cards, so it is checked against the
            // presenter's list, which may have become shorter since.
            if (self && i < self->m_presenter->shownCards.size())
                self->showOptionSheet(self->m_presenter->shownCards[i]);
        });
        connect(m_listView, &CardListView::reordered, this, [self](int from, int to) {
            if (self)
                self->_onSortChanged(from, to);
        });
        scroll->setWidget(m_listView);
        col->addWidget(scroll, 1);
    } else {
        auto *empty = new QWidget;
        auto *ec = new QVBoxLayout(empty);
        ec->addStretch(1);
        auto *hint = new StyledLabel(QStringLiteral("暂无备份记录"),
                                     [](const Theme &th) { return th.bodyMedium.withColor(th.hintColor); });
        hint->setObjectName(QStringLiteral("cardEmptyHint"));
        hint->setAlignment(Qt::AlignCenter);
        ec->addWidget(hint);
        if (!guideUrl().isEmpty()) {
            ec->addSpacing(12);
            auto *what = new KitButton(QStringLiteral("什么是卡片备份？"), KitButton::Kind::Text);
            what->setTextColor(t.secondary);
            connect(what, &KitButton::activated, this, [self] {
                if (self)
                    self->_gotoUserGuide();
            });
            auto *whatRow = new QHBoxLayout;
            whatRow->addStretch(1);
            whatRow->addWidget(what);
            whatRow->addStretch(1);
            ec->addLayout(whatRow);
        }
        ec->addStretch(2);
        col->addWidget(empty, 1);
    }
    // Added below the scroll area, so the save button stays in sight however long the list is.
    if (m_orderChanged) {
        auto *barBox = new CardBox;
        barBox->setObjectName(QStringLiteral("cardSaveBar"));
        barBox->setCorners({});
        auto *br = new QHBoxLayout(barBox);
        br->setContentsMargins(12, 8, 12, 12);
        ProcessButton::Options po;
        po.text = S::common_save_orders();
        // A rebuild during a save makes a new button, which has to take over the loading state.
        po.loading = m_saving;
        po.roundCorner = 8;
        po.onPressed = [self] {
            if (self)
                self->_saveOrders();
        };
        m_saveButton = new ProcessButton(po);
        m_saveButton->setObjectName(QStringLiteral("cardSaveOrder"));
        br->addWidget(m_saveButton);
        col->addWidget(barBox);
    }
    m_content = page;
    m_col->addWidget(page);
}

// Moves a card within the presenter's shown list, where newIndex is a gap counted before the card
// is taken out. Indexes outside the list are ignored, except that a negative target counts as 0.
// The order is only marked as changed here; it is handed on for saving in _saveOrders().
void CardManage::_onSortChanged(int oldIndex, int newIndex)
{
    QList<Card> &shown = m_presenter->shownCards;
    if (newIndex < 0)
        newIndex = 0;
    if (oldIndex > shown.size() || newIndex > shown.size() || oldIndex < 0 || oldIndex >= shown.size())
        return;
    // Taking the card out moves the later gaps up by one. With A B C D, moving index 1 to gap 3
    // inserts at 2 and gives A C B D.
    if (oldIndex < newIndex)
        newIndex -= 1;
    const Card moved = shown.takeAt(oldIndex);
    shown.insert(qMin(newIndex, int(shown.size())), moved);
    m_orderChanged = true;
    rebuild();
}

// One save runs at a time; further presses are ignored until it ends. On success the save bar and
// sort mode go away, on failure both stay so that the user can try again.
void CardManage::_saveOrders()
{
    if (m_saving)
        return;
    m_saving = true;
    if (m_saveButton)
        m_saveButton->setLoading(true);
    QPointer<CardManage> self(this);
    // The pointer is passed as a parameter and not captured, because a coroutine keeps its
    // parameters in its own frame, while the lambda object is gone once this statement ends.
    [](QPointer<CardManage> self) -> QCoro::Task<> {
        const bool ok = co_await self->m_presenter->saveOrders();
        // The page may have been closed during the save, so no member may be touched before this
        // check.
        if (!self)
            co_return;
        // Cleared before rebuild(), which would otherwise build the button in its loading state
        // again.
        self->m_saving = false;
        if (ok) {
            self->m_orderChanged = false;
            self->m_sortMode = false;
        }
        self->rebuild();
        emit self->ordersSaved(ok);
    }(self);
}

void CardManage::onShare(const Card &card, bool numberOnly)
{
    seams::copyText(card_text::copyText(card, numberOnly));
    functions::toast(QStringLiteral("复制成功"));
}

// The card is captured by value, so the chosen action still applies to the tapped card if the list
// reloads while the sheet is open.
void CardManage::showOptionSheet(const Card &card)
{
    QPointer<CardManage> self(this);
    // The callback is needed to construct the sheet but must also close it, so it gets a shared
    // holder that is filled in after construction. The inner QPointer turns null when the sheet is
    // destroyed.
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new SimpleOptionListSheet(
        {QStringLiteral("复制卡号"), QStringLiteral("复制全部"), QStringLiteral("修改"), QStringLiteral("删除")},
        QStringLiteral("操作"), [self, card, sheetRef](int index, const QString &) {
            // Closes the sheet first, so the page or dialog opened by the action doesn't have to
            // share the screen with it.
            if (*sheetRef)
                closeOverlayOf(*sheetRef);
            if (!self)
                return;
            // The cases follow the order of the option texts above; changing one means changing
            // the other.
            switch (index) {
            case 0:
                self->onShare(card, true);
                break;
            case 1:
                self->onShare(card, false);
                break;
            case 2:
                self->editCard(card);
                break;
            case 3:
                self->_showDeleteConfirmDialog(card);
                break;
            default:
                break;
            }
        });
    *sheetRef = sheet;
    base::showSheet(this, sheet);
}

// Nothing is deleted until the dialog is confirmed, and the callback checks the page again because
// it may be gone by then.
void CardManage::_showDeleteConfirmDialog(const Card &card)
{
    QPointer<CardManage> self(this);
    platform_utils::DialogReactArgs args;
    args.themeColor = AppTheme::current().errorColor;
    args.confirmCallback = [self, card] {
        if (self && self->m_presenter)
            async::startDetached(self->m_presenter->deleteCard(card), "card delete");
    };
    platform_utils::showDialogReact(this, S::common_tips(), S::delete_card_msg(), args);
}

// Adding needs a login; without one the user gets a message and stays on the list. An empty
// optional opens the form for a new card, where editCard() passes the card to change.
void CardManage::addCard()
{
    if (!home_hooks::isLoggedIn()) {
        functions::toast(QStringLiteral("请先登录"));
        return;
    }
    base::gotoPage(this, new CardSubmit(std::nullopt));
}

void CardManage::editCard(const Card &card)
{
    base::gotoPage(this, new CardSubmit(card));
}

void CardManage::_gotoUserGuide()
{
    if (!guideUrl().isEmpty())
        base::openWebPage(this, std::nullopt, guideUrl());
}

// Skipped with fewer than two cards, when there is nothing to sort, and once the user has
// acknowledged it.
void CardManage::_showSortGuide()
{
    if (!m_presenter || m_presenter->shownCards.size() < 2 || KV::getUserBool(kGuideKey, false))
        return;
    auto *sheet = new SimpleTipsSheet(S::card_sort_tip_title(), S::card_sort_tip_msg(), S::common_i_see(),
                                      [](SimpleTipsSheet *s) {
                                          // Saved on acknowledgement and not on display, so a
                                          // guide closed in another way can appear again with a
                                          // later page.
                                          KV::saveUserBool(kGuideKey, true);
                                          closeOverlayOf(s);
                                      });
    base::showSheet(this, sheet);
}
