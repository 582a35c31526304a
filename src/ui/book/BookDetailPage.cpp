/*
 * Shows one book with its settings, its actions and its members, and carries out the member and
 * visibility changes made there. Rows are not updated one by one: rebuild() throws the whole list
 * away and makes it again from m_book and m_members. Members arrive through the presenter, which
 * passes the server's list to the page and then stores it locally. The rules in book_rules decide
 * both which buttons appear and whether a tap is obeyed. Requests can outlast the page, so
 * callbacks and coroutines check a guarded pointer before they touch it.
 */
#include "ui/book/BookDetailPage.h"

#include "book/BookManager.h"
#include "core/Configs.h"
#include "core/HelpSite.h"
#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/api/BookAPI.h"
#include "core/vibrate/vibrate.h"
#include "database/BookDao.h"
#include "database/BookMemberDao.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/base/WebPage.h"
#include "ui/bill/EditorTexts.h"
#include "ui/book/BookItems.h"
#include "ui/book/BookListPresenter.h"
#include "ui/book/BookSubmitPage.h"
#include "ui/book/ClearBookPage.h"
#include "ui/book/DeleteBookPage.h"
#include "ui/category/CategoryManagePage.h"
#include "ui/common/LayoutClear.h"
#include "ui/common/PlainLabel.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/tipssheet/TipsSheets.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>

// ---- rules

namespace book_rules {
QString myId() { return session_hooks::userIdOrEmpty(); }

bool isOwner(const Book &book) { return book.isOwner(); }

bool canEditBook(const Book &book) { return isOwner(book); }

// An owner may remove everybody except himself, so his own row gets no remove button.
bool canRemoveMember(const Book &book, const QString &id) { return isOwner(book) && id != myId(); }

bool canQuit(const Book &book, const QString &id)
{
    // Three conditions must hold: somebody is signed in, the row is that user's own, and the user
    // is not the book's owner. The empty check matters because a member without an id is handled
    // as an empty string, which would otherwise match an empty user id. A book with no userid does
    // not block quitting.
    const QString me = myId();
    return !me.isEmpty() && id == me && !(book.userid && *book.userid == id);
}
} // namespace book_rules

// ---- presenter

QCoro::Task<bool> BookMemberPresenterImpl::getMembers(QString userId, qint64 bookId)
{
    // The flag is copied into the coroutine frame, because the presenter may be destroyed while
    // the request is running. After the await, view() is called only once *alive has been found
    // true.
    const std::shared_ptr<bool> alive = m_alive;
    const auto r = co_await BookAPI().members(userId, bookId);
    // On failure neither the view nor the database is touched, so the members shown before stay on
    // screen.
    if (!r.isSuccess() || !r.data)
        co_return false;
    if (BookMemberView *v = *alive ? view() : nullptr)
        v->onGetMembers(*r.data);
    try {
        // Storing needs only the answer and the book id, so it also happens when the view has
        // gone. A database error is logged and the result is still true, since the members did
        // arrive.
        BookMemberDao().saveAll(*r.data, bookId);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("members not stored: ") + QString::fromUtf8(e.what()));
    }
    co_return true;
}

// ---- page

namespace {
// One member: round avatar, name, role and the remove or quit button.
class MemberRow : public QWidget {
public:
    // An empty button text means the row gets no button; _getQuitButton() uses that for members
    // the user may not act on.
    MemberRow(const BookMember &m, const QString &role, const QString &button, std::function<void()> onButton)
        : m_member(m)
    {
        setObjectName(QStringLiteral("member_") + m.id.value_or(QString()));
        const int avatar = Configs::isIpad ? 56 : 42;
        auto *row = new QHBoxLayout(this);
        // The avatar is painted, not laid out, so the left margin keeps its place free: 16 + 42 +
        // 12 = 70 pixels, or 84 with the larger avatar.
        row->setContentsMargins(16 + avatar + 12, 10, 16, 10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // The rows are made after the page joined the window, so the labels take their colours
        // from the theme themselves (and follow a switch).
        auto *name = new StyledLabel(m.name.value_or(QString()), [](const Theme &t) { return t.bodyMedium; });
        auto *roleLabel =
            new StyledLabel(role, [](const Theme &t) { return t.bodySmall.withColor(t.hintColor); });
        roleLabel->setObjectName(QStringLiteral("memberRole"));
        texts->addWidget(name);
        texts->addWidget(roleLabel);
        row->addLayout(texts, 1);
        if (!button.isEmpty()) {
            auto *b = new KitButton(button, KitButton::Kind::Outlined);
            b->setObjectName(QStringLiteral("memberAction"));
            b->setTextColor(AppTheme::current().errorColor);
            b->setOutlineColor(AppTheme::current().errorColor);
            b->setMinimumSize(32, 28);
            b->setPaddings(12, 4);
            QObject::connect(b, &KitButton::activated, b, [onButton] {
                if (onButton)
                    onButton();
            });
            row->addWidget(b);
        }
        setMinimumHeight(avatar + 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme &t = AppTheme::current();
        p.fillRect(rect(), t.cardColor);
        // This size must match the one in the constructor, which reserved the margin and the
        // height for it. At the minimum height of 62 a 42 pixel avatar starts at y = 10.
        const int s = Configs::isIpad ? 56 : 42;
        book_glyphs::paintAvatar(p, this, QRectF(16, (height() - s) / 2.0, s, s), m_member.avatar);
    }

private:
    BookMember m_member;
};

// The invite row: a ringed plus sign and "邀请成员".
class InviteRow : public QWidget {
public:
    explicit InviteRow(std::function<void()> onTap) : m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("inviteRow"));
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight((Configs::isIpad ? 56 : 42) + 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme &t = AppTheme::current();
        QPainterPath card;
        const QRectF r = QRectF(rect());
        card.addRoundedRect(r, 8, 8);
        // Uniting the rounded card with an 8 pixel strip along its top squares the two upper
        // corners, so the row joins the member rows above and only the bottom stays rounded.
        QPainterPath top;
        top.addRect(QRectF(0, 0, r.width(), 8));
        p.fillPath(card.united(top), t.cardColor);
        const int s = Configs::isIpad ? 56 : 42;
        const QRectF box(16, (height() - s) / 2.0, s, s);
        p.setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 2));
        p.setBrush(Qt::NoBrush);
        // The ring is drawn with a 2 pixel pen centred on its outline, so the box shrinks by 1 on
        // each side to keep the stroke inside.
        p.drawEllipse(box.adjusted(1, 1, -1, -1));
        // Each arm of the plus reaches a fifth of the size from the centre: 8.4 pixels either way
        // when s is 42.
        p.drawLine(QPointF(box.center().x() - s * 0.2, box.center().y()), QPointF(box.center().x() + s * 0.2, box.center().y()));
        p.drawLine(QPointF(box.center().x(), box.center().y() - s * 0.2), QPointF(box.center().x(), box.center().y() + s * 0.2));
        p.setFont(pixelFont(15));
        p.setPen(t.textMain);
        p.drawText(QRectF(16 + s + 12, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, S::book_member_invite());
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// The "账本权限" link of the members' group title.
class PermissionLink : public QWidget {
public:
    explicit PermissionLink(std::function<void()> onTap) : m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("permissionLink"));
        setCursor(Qt::PointingHandCursor);
        // The 22 extra pixels belong to the painting below: the text ends 20 before the right
        // edge, the 16 pixel help glyph starts 17 before it, and 2 remain as slack for the text.
        // Changing one number means changing the others.
        setFixedSize(QFontMetrics(pixelFont(12)).horizontalAdvance(S::book_member_permission()) + 22, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const Theme &t = AppTheme::current();
        p.setFont(pixelFont(12));
        p.setPen(t.hintColor);
        p.drawText(QRect(0, 0, width() - 20, height()), Qt::AlignVCenter | Qt::AlignRight, S::book_member_permission());
        book_glyphs::help(p, QRectF(width() - 17, 2, 16, 16), t.hintColor);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

QString iconUrl(const char *file) { return help_site::url(QStringLiteral("/res/") + QLatin1String(file)); }
} // namespace

BookDetailPage::BookDetailPage(std::shared_ptr<Book> book, QWidget *parent) : BasePage(parent), m_book(std::move(book))
{
    setObjectName(QStringLiteral("bookDetailPage"));
    m_presenter.setView(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    KLAppBar::Options bar;
    bar.title = S::title_book_detail();
    bar.scrollToTopTarget = scroll;
    col->addWidget(new KLAppBar(bar, this));
    // Pulling the list down asks the server again, once at a time.
    m_indicator = KLRefreshIndicator::around(
        scroll, this, [this] { return _refresh(); }, "book members", true);
    col->addWidget(m_indicator, 1);
    auto *inner = new QWidget;
    m_list = new QVBoxLayout(inner);
    m_list->setContentsMargins(12, 0, 12, 32);
    m_list->setSpacing(0);
    scroll->setWidget(inner);
    // The first build runs with no members yet, so the settings and actions are visible before the
    // server has answered.
    rebuild();
}

page_events::EventMap BookDetailPage::initEventBus()
{
    QPointer<BookDetailPage> self(this);
    page_events::EventMap map;
    map << qMakePair(events::kBookDelete, page_events::Handler([self](const QVariant &arg) {
                         // The event carries a list of which the first entry is compared with this
                         // book's id, so deleting another book leaves the page open. The handler
                         // holds a guarded pointer because it may be called when the page no
                         // longer exists.
                         const QVariantList ids = arg.toList();
                         if (self && !ids.isEmpty() && ids.first().toLongLong() == self->getBookId())
                             base::popPage(self);
                     }));
    return map;
}

void BookDetailPage::onStart()
{
    // A zero timer puts the call off until control returns to the event loop. Having the page as
    // context drops the call if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { m_indicator->show(); });
}

QCoro::Task<> BookDetailPage::_refresh()
{
    // The result is not used: on success onGetMembers() has already redrawn the page, and on
    // failure the old list stays.
    co_await m_presenter.getMembers(book_rules::myId(), getBookId());
}

void BookDetailPage::onGetMembers(const QList<BookMember> &list)
{
    m_members = list;
    rebuild();
    // Emitted after rebuild(), so a listener finds the new rows in place.
    emit membersShown();
}

QString BookDetailPage::getMemberName(const QString &id) const
{
    return m_book->userid && *m_book->userid == id ? S::book_member_role_owner() : S::book_member_role_member();
}

QString BookDetailPage::_getQuitButton(const QString &id) const
{
    // Removing is tested before quitting. For an owner "7" the row of "9" offers removal and the
    // row of "7" offers nothing; for the member "9" only the row of "9" offers quitting.
    if (book_rules::canRemoveMember(*m_book, id))
        return S::common_remove();
    if (book_rules::canQuit(*m_book, id))
        return S::book_member_quit();
    return QString();
}

void BookDetailPage::rebuild()
{
    // The old rows go first, so no widget made by an earlier build may be relied on after this
    // call. The row callbacks hold a guarded page pointer, and the row lambda itself captures by
    // reference and is used only inside this method.
    base::clearLayout(m_list);
    QPointer<BookDetailPage> self(this);
    auto row = [&](const QString &name, const QString &title, const QString &trailing, std::function<void()> onTap,
                   bool last = false, QWidget *trailingWidget = nullptr, const QString &sub = QString()) {
        OptionItem::Options o;
        o.title = title;
        o.subTitle = sub;
        o.trailingText = trailing;
        o.trailingWidget = trailingWidget;
        o.onTap = std::move(onTap);
        o.lastInGroup = last;
        auto *item = new OptionItem(o);
        item->setObjectName(name);
        m_list->addWidget(item);
    };
    const Book &b = *m_book;
    m_list->addWidget(new OptionGroup(S::common_setting()));
    row(QStringLiteral("editRow"), S::str_edit(), QStringLiteral("›"), [self] {
        if (self)
            self->openEditor();
    });
    row(QStringLiteral("categoryRow"), S::category_manage(), QStringLiteral("›"), [self] {
        if (self)
            self->openCategories();
    });
    if (book_rules::canEditBook(b)) {
        // The switch means "hidden", the reverse of the stored field: visible 1 or missing shows
        // it off, and another value such as 0 shows it on.
        auto *sw = new KLSwitchWidget(b.visible.value_or(1) != 1);
        sw->setObjectName(QStringLiteral("hideSwitch"));
        // The switch shows the stored value: _toggleVisible sets it once the new value is stored.
        connect(sw, &QAbstractButton::clicked, this, [self, sw] {
            if (!self)
                return;
            // The click has already flipped the button, so it is put back until the change is
            // stored. setChecked() does not emit clicked, so this does not start a second round.
            sw->setChecked(self->m_book->visible.value_or(1) != 1);
            async::startDetached(self->_toggleVisible(), "book visible");
        });
        m_hideSwitch = sw;
        row(QStringLiteral("hideRow"), S::book_hide_title(), QString(), {}, false, sw, S::book_hide_tips_message());
    }
    row(QStringLiteral("typeRow"), S::str_book_type(), b.typeName.value_or(QString()), {});
    const qint64 created = b.createtimeInSec.value_or(0);
    // A missing or zero creation time leaves the trailing text blank instead of showing a date at
    // the start of the epoch.
    row(QStringLiteral("createTimeRow"), S::title_book_create_time(),
        created > 0 ? date_utils::time2DateTimeNoSecond(created) : QString(), {}, true);

    m_list->addWidget(new OptionGroup(S::title_book_option()));
    row(QStringLiteral("clearRow"), S::book_clear_title(), QStringLiteral("›"), [self] {
        if (self)
            self->openClear();
    });
    row(QStringLiteral("deleteRow"), S::title_book_delete(), QStringLiteral("›"), [self] {
        if (self)
            self->openDelete();
    }, true);

    m_list->addWidget(new OptionGroup(S::book_member_title(), new PermissionLink([self] {
        if (self)
            self->_showMemberPermissionSheet();
    })));
    for (const BookMember &m : m_members) {
        const QString id = m.id.value_or(QString());
        // The id is captured by value, because m_members may be replaced or shortened while the
        // row's callback still exists.
        m_list->addWidget(new MemberRow(m, getMemberName(id), _getQuitButton(id), [self, id] {
            if (self)
                self->_startQuitBook(id);
        }));
    }
    // The row is added for members as well as owners; getInvitedCode() does the refusing, with a
    // message that says why.
    m_list->addWidget(new InviteRow([self] {
        if (self)
            self->getInvitedCode();
    }));
    m_list->addStretch(1);
}

void BookDetailPage::openEditor()
{
    // The edit row is always present, so the permission is tested on the tap.
    if (!book_rules::canEditBook(*m_book)) {
        functions::toast(S::book_can_not_edit_other_book());
        return;
    }
    // The editor shares this page's Book object, whereas the category, clear and delete pages are
    // handed *m_book. Once it reports a save, rebuild() reads the rows from that object again.
    auto *editor = new BookSubmitPage(m_book);
    QPointer<BookDetailPage> self(this);
    connect(editor, &BookSubmitPage::saved, this, [self] {
        if (self)
            self->rebuild();
    });
    base::gotoPage(this, editor);
}

void BookDetailPage::openCategories() { base::gotoPage(this, new CategoryManagePage(0, *m_book)); }

void BookDetailPage::openClear()
{
    if (!book_rules::isOwner(*m_book)) {
        functions::toast(S::error_only_book_owner_can_clear());
        return;
    }
    base::gotoPage(this, new ClearBookPage(*m_book));
}

void BookDetailPage::openDelete()
{
    // The id -1 is tested before ownership, so the default book gets its own message whoever taps.
    if (getBookId() == -1) {
        functions::toast(S::error_can_not_delete_default_book());
        return;
    }
    if (!book_rules::isOwner(*m_book)) {
        functions::toast(S::error_can_not_delete_other_book());
        return;
    }
    base::gotoPage(this, new DeleteBookPage(*m_book));
}

void BookDetailPage::_startQuitBook(const QString &id)
{
    QString message;
    // The same rules that chose the button choose the question, in the same order, and they are
    // asked again on the tap. If neither applies any more, nothing is shown or sent.
    if (book_rules::canRemoveMember(*m_book, id))
        message = S::book_member_remove_confirm();
    else if (book_rules::canQuit(*m_book, id))
        message = S::book_member_quit_confirm();
    else
        return;
    QPointer<BookDetailPage> self(this);
    platform_utils::DialogReactArgs args;
    args.themeColor = AppTheme::current().errorColor;
    args.confirmCallback = [self, id] {
        if (self)
            async::startDetached(self->_doQuitBook(id), "book quit");
    };
    platform_utils::showDialogReact(this, S::common_tips(), message, args);
}

// The id is taken by value because the coroutine is started detached and goes on after the dialog
// callback that supplied it has returned.
QCoro::Task<> BookDetailPage::_doQuitBook(QString id)
{
    QPointer<BookDetailPage> self(this);
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(this, false);
    // Ownership and book id are read before the await, since the page and its m_book may be gone
    // afterwards. The path for a member who quits then works from these locals alone.
    const bool owner = book_rules::isOwner(*m_book);
    const qint64 bookId = getBookId();
    APIResult<NoData> r = co_await async::awaitLogged(BookAPI().removeMember(book_rules::myId(), bookId, id),
                                                      {}, QStringLiteral("quit failed: "));
    // The loading overlay has its own guarded pointer and is dismissed before the result is looked
    // at, so a failed request does not leave it standing.
    if (loading)
        loading->dismiss();
    if (!r.isSuccess())
        co_return;
    if (!owner) {
        // The server has let me go: this device follows whether or not the page is still open
        // (when it is, "book.delete" closes it).
        BookManager &bm = BookManager::instance();
        // This has to be asked before the book is deleted, because afterwards the manager no
        // longer has it to compare with. The main bill list is told to reload only if it was
        // showing this book.
        const bool wasCurrent = bm.isCurrentBook(bookId);
        BookListPresenterImpl::forgetBook(bookId);
        bm.deleteBook(bookId);
        if (wasCurrent)
            EventBus::instance().sendEvent(QStringLiteral("bill.main_refresh_local"));
        co_return;
    }
    // From here on the owner has removed somebody else and only this page needs changing, so there
    // is nothing to do if it has been closed.
    if (!self)
        co_return;
    for (int i = 0; i < m_members.size(); ++i)
        if (m_members[i].id.value_or(QString()) == id) {
            // The loop stops right after the removal, so the shifted indexes are never used. The
            // row disappears without asking the server for the list again.
            m_members.removeAt(i);
            break;
        }
    rebuild();
}

namespace {
// The hold ends with the request, whatever its answer.
QCoro::Task<> tellVisible(QString uid, qint64 bookId, BookListPresenterImpl::LocalChangeHold hold)
{
    (void)hold;
    // The request names the user and the book but not the wanted value, so one change must lead to
    // exactly one call: a second would flip the server's copy back.
    co_await BookAPI().changeVisible(uid, bookId);
}
} // namespace

QCoro::Task<> BookDetailPage::_toggleVisible()
{
    // The default book cannot be hidden. The switch needs no correction here, as the click handler
    // has already put it back to the stored value.
    if (getBookId() == -1) {
        functions::toast(S::book_hide_except_default());
        co_return;
    }
    // This device first, so hiding works offline too; the server flips its copy when the request
    // reaches it, and the local row keeps the new value whatever it answers.
    const qint64 before = m_book->visible.value_or(1);
    // A missing value counts as 1, so the first toggle hides the book: missing or 1 becomes 0, and
    // 0 becomes 1.
    m_book->visible = before == 1 ? 0 : 1;
    try {
        BookDao().insertOrReplace(*m_book);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("visible not stored: ") + QString::fromUtf8(e.what()));
        // The object in memory was changed before the write, so it must return to the old value;
        // otherwise the next rebuild() would show a state that was never stored. No event and no
        // request follow.
        m_book->visible = before;
        functions::toastError(editor_texts::saveFailed());
        if (m_hideSwitch)
            m_hideSwitch->setChecked(before != 1);
        co_return;
    }
    // Only hiding has to be passed to the manager; making the book visible again skips this step.
    if (m_book->visible.value_or(1) != 1)
        BookManager::instance().hideBook(getBookId());
    // Lists reload from this device at once; none asks the server before it has the change.
    BookListPresenterImpl::LocalChangeHold hold;
    EventBus::instance().sendEvent(events::kBookRefreshLocal);
    // The hold is created before the reload event is sent and is then moved into the request, so
    // it spans both without a gap. The request runs detached, which lets the switch settle without
    // waiting for the network.
    async::startDetached(tellVisible(book_rules::myId(), getBookId(), std::move(hold)), "book visible");
    if (m_hideSwitch)
        m_hideSwitch->setChecked(m_book->visible.value_or(1) != 1);
    emit visibleChanged();
}

void BookDetailPage::getInvitedCode()
{
    // Ownership comes first here, so a member is told that only owners invite, and just an owner
    // can reach the message about the default book.
    if (!book_rules::isOwner(*m_book)) {
        functions::toast(S::book_member_invite_only_owner());
        return;
    }
    if (getBookId() == -1) {
        functions::toast(S::book_member_not_for_default_book());
        return;
    }
    base::showSheet(this, new BookInviteCodeSheet(S::book_invite_code(), getBookId()));
}

void BookDetailPage::_showMemberPermissionSheet()
{
    const QList<TileItem> tiles{
        {S::book_member_role_owner(), S::book_member_permission_owner(), iconUrl("ic_book_owner.svg")},
        {S::book_member_role_member(), S::book_member_permission_member(), iconUrl("ic_book_member2.svg")},
        {S::common_please_notice(), S::book_member_permission_more(), iconUrl("ic_book_permission_notice.svg")}};
    auto *sheet = new TileTipsListSheet(S::book_member_permission(), tiles);
    sheet->setObjectName(QStringLiteral("bookPermissionSheet"));
    base::showSheet(this, sheet);
}

// ---- invitation code

BookInviteCodeSheet::BookInviteCodeSheet(const QString &title, qint64 bookId, QWidget *parent)
    : AbsListSheet<QString>(Fields{title, std::nullopt, false}, std::nullopt, parent)
    , m_bookId(bookId)
{
    setObjectName(QStringLiteral("bookInviteCodeSheet"));
}

QList<ActionItem> BookInviteCodeSheet::buildActions()
{
    QPointer<BookInviteCodeSheet> self(this);
    return {ActionItem{S::title_help(), KIcon::None, [self] {
                           if (self)
                               base::openWebPage(self, S::book_share_title(), ApiConfigs::getShareBookGuideUrl());
                       }}};
}

QCoro::Task<std::optional<QList<QString>>> BookInviteCodeSheet::loadFromAPI()
{
    const auto r = co_await BookAPI().getInviteCode(book_rules::myId(), m_bookId);
    // A failed request, missing data and an empty code all end as an empty list, so a blank code
    // never becomes an item that could be tapped and copied.
    if (!r.isSuccess() || !r.data || r.data->isEmpty())
        co_return QList<QString>();
    co_return QList<QString>{*r.data};
}

void BookInviteCodeSheet::_copyInviteCode(const QString &code)
{
    vibrate::vibrate_click();
    functions::copyToClipboard(code, S::book_invite_code_copied());
}

QWidget *BookInviteCodeSheet::buildItem(const QString &code, int)
{
    QPointer<BookInviteCodeSheet> self(this);
    auto *host = new QWidget;
    host->setObjectName(QStringLiteral("inviteCodeItem"));
    host->setCursor(Qt::PointingHandCursor);
    auto *c = new QVBoxLayout(host);
    c->setContentsMargins(16, 32, 16, 24);
    c->setSpacing(32);
    const Theme &t = AppTheme::current();
    auto *codeLabel = plainLabel(code);
    codeLabel->setObjectName(QStringLiteral("inviteCode"));
    codeLabel->setAlignment(Qt::AlignCenter);
    codeLabel->setFont(pixelFont(24, 700));
    // Text selection is off, so a press on the code is a plain tap and not the start of a
    // selection.
    codeLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    // The colour is written into the label's palette once, from the theme at build time, while the
    // hint below is a StyledLabel and looks up its own.
    QPalette pal = codeLabel->palette();
    pal.setColor(QPalette::WindowText, t.secondary);
    codeLabel->setPalette(pal);
    auto *tips = new StyledLabel(S::book_member_invite_code_tips(), roles::hint);
    tips->setWordWrap(true);
    tips->setAlignment(Qt::AlignCenter);
    c->addWidget(codeLabel);
    c->addWidget(tips);
    // A tap anywhere on the code or the hint copies the code.
    class Tap : public QObject {
    public:
        // The watched widget becomes the filter's parent, so the filter is deleted together with
        // it and nobody has to keep a pointer to it.
        Tap(QWidget *w, std::function<void()> f) : QObject(w), m_f(std::move(f)) { w->installEventFilter(this); }
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::MouseButtonRelease && m_f)
                m_f();
            // Returning false lets the label handle the release as usual. The host has no filter
            // of its own, so a release passed up to it does not copy a second time.
            return false;
        }
        std::function<void()> m_f;
    };
    // The code is captured by value because the reference passed to buildItem() need not last
    // until the tap.
    auto doCopy = [self, code] {
        if (self)
            self->_copyInviteCode(code);
    };
    new Tap(codeLabel, doCopy);
    new Tap(tips, doCopy);
    return host;
}
