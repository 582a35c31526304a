#pragma once
#include "bean/Book.h"
#include "bean/BookMember.h"
#include "mvp/mvp.h"
#include "ui/base/BasePage.h"
#include "ui/widget/sheet/ListSheet.h"
#include "ui/widget/OptionRows.h"

#include <QCoroTask>
#include <QPointer>
#include <memory>

class KLRefreshIndicator;
class QVBoxLayout;

class BookMemberView : public IView {
public:
    virtual void onGetMembers(const QList<BookMember> &list) = 0;
};

// The members of one book from the server; a success also replaces the stored members.
class BookMemberPresenterImpl : public IPresenter<BookMemberView> {
public:
    BookMemberPresenterImpl() = default;
    BookMemberPresenterImpl(const BookMemberPresenterImpl &) = delete;
    BookMemberPresenterImpl &operator=(const BookMemberPresenterImpl &) = delete;
    ~BookMemberPresenterImpl() override { *m_alive = false; }
    QCoro::Task<bool> getMembers(QString userId, qint64 bookId);

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Who may do what in a book. Nobody logged in is nobody's owner: an empty id owns nothing.
namespace book_rules {
QString myId();
bool isOwner(const Book &book);
bool canEditBook(const Book &book);
bool canRemoveMember(const Book &book, const QString &id);
bool canQuit(const Book &book, const QString &id);
} // namespace book_rules

// The settings page of one book: members and their roles, removing and quitting, hiding, the
// invitation code, and the ways to the editor, the categories, clearing and deleting. The book
// object is shared with the opener, so changes made here show there too.
class BookDetailPage : public BasePage, public BookMemberView {
    Q_OBJECT
public:
    explicit BookDetailPage(std::shared_ptr<Book> book, QWidget *parent = nullptr);

    void onGetMembers(const QList<BookMember> &list) override;
    QCoro::Task<> _refresh();
    void _startQuitBook(const QString &id);
    QCoro::Task<> _doQuitBook(QString id);
    QCoro::Task<> _toggleVisible();
    void getInvitedCode();
    void _showMemberPermissionSheet();
    void openEditor();
    void openCategories();
    void openClear();
    void openDelete();

    QString getMemberName(const QString &id) const;
    QString _getQuitButton(const QString &id) const;
    qint64 getBookId() const { return m_book->bookid.value_or(-1); }
    const QList<BookMember> &members() const { return m_members; }
    std::shared_ptr<Book> book() const { return m_book; }
    KLSwitchWidget *hideSwitch() const { return m_hideSwitch; }
    KLRefreshIndicator *refreshIndicator() const { return m_indicator; }

signals:
    void membersShown();
    void visibleChanged();

protected:
    page_events::EventMap initEventBus() override;
    void onStart() override;

private:
    void rebuild();
    std::shared_ptr<Book> m_book;
    BookMemberPresenterImpl m_presenter;
    QList<BookMember> m_members;
    QVBoxLayout *m_list = nullptr;
    KLRefreshIndicator *m_indicator = nullptr;
    QPointer<KLSwitchWidget> m_hideSwitch;
};

// The owner's invitation code: tapping it copies it.
class BookInviteCodeSheet : public AbsListSheet<QString> {
    Q_OBJECT
public:
    BookInviteCodeSheet(const QString &title, qint64 bookId, QWidget *parent = nullptr);
    void _copyInviteCode(const QString &code);

protected:
    QList<ActionItem> buildActions() override;
    QCoro::Task<QList<QString>> loadFromDB() override { co_return QList<QString>(); }
    QCoro::Task<bool> needRefresh(const QList<QString> &) override { co_return true; }
    QCoro::Task<std::optional<QList<QString>>> loadFromAPI() override;
    QWidget *buildItem(const QString &code, int index) override;

private:
    qint64 m_bookId;
};
