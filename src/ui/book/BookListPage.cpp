/*
 * Shows either the visible or the hidden books as a grid and leads on to switching, details,
 * adding, copying and joining. The constructor builds the body; onStart() adds the bars and starts
 * the first load a moment later. The timer, the refresh button and the event bus all load through
 * _refresh() and the presenter, and lists arrive in onGetList(), which stores them in m_rows and
 * has rebuild() replace the cells. Callbacks and coroutines hold the page through a QPointer, as
 * it may be closed before they run or resume.
 */
#include "ui/book/BookListPage.h"

#include "book/BookManager.h"
#include "core/Configs.h"
#include "core/HelpSite.h"
#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/eventbus/EventBus.h"
#include "core/network/api/BookAPI.h"
#include "database/BookDao.h"
#include "deploy_config.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/base/WebPage.h"
#include "ui/book/BookDetailPage.h"
#include "ui/book/BookItems.h"
#include "ui/book/BookSubmitPage.h"
#include "ui/book/ChooseBookSheet.h"
#include "ui/book/JoinBookPage.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/RefreshControls.h"
#include "ui/widget/SmallViews.h"
#include "ui/common/HiddenListEmpty.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/sheet/ListSheet.h"
#include "responsive/Responsive.h"
#include "utils/DeviceUtils.h"
#include "utils/logger.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>


BookListPage::BookListPage(qint64 visible, QWidget *parent) : BasePage(parent), m_visible(visible)
{
    setObjectName(visible == 0 ? QStringLiteral("hiddenBookListPage") : QStringLiteral("bookListPage"));
    m_presenter.setView(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedLayout;
    col->addLayout(m_stack);

    m_content = new QWidget;
    auto *cc = new QVBoxLayout(m_content);
    cc->setContentsMargins(0, 0, 0, 0);
    cc->setSpacing(0);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("bookListInner"));
    auto *ic = new QVBoxLayout(inner);
    ic->setContentsMargins(12, 12, 12, 24);
    m_grid = new BookGrid;
    m_grid->setObjectName(QStringLiteral("bookGrid"));
    ic->addWidget(m_grid);
    ic->addStretch(1);
    m_scroll->setWidget(inner);
    cc->addWidget(m_scroll, 1);
    QPointer<BookListPage> self(this);
    m_emptyHidden = new HiddenListEmpty(
        QStringLiteral("hiddenBooksEmpty"), QStringLiteral("暂无隐藏账本"),
        QStringLiteral("什么是隐藏账本？"), [](const Theme &t) { return t.secondary; },
        [self] {
            if (self)
                self->openGuide();
        });
    m_emptyHidden->hide();
    cc->addWidget(m_emptyHidden, 1);
    m_stack->addWidget(m_content);
}

// Must run once only, since each call inserts another app bar. If a list has already arrived, the
// placeholder is skipped. The hidden page gets a title without actions; the other one always has
// help, but refresh, add and the way to the hidden books only when someone is logged in.
void BookListPage::buildBars()
{
    // Built once the page is in its window: whether the title is centred depends on the
    // window's width, and a page without a parent measures only itself.
    const QString title = m_visible == 0 ? S::title_book_hidden() : S::title_book_manage();
    const bool center = !Responsive::isMobile(this);
    if (!m_loaded) {
        auto *placeholder = new LazyLoadEmptyPage(title, center);
        m_stack->addWidget(placeholder);
        m_stack->setCurrentWidget(placeholder);
    }

    QPointer<BookListPage> self(this);
    KLAppBar::Options bar;
    bar.title = title;
    bar.centerTitle = center;
    bar.scrollToTopTarget = m_scroll;
    const bool loggedIn = !session_hooks::userIdOrEmpty().isEmpty();
    if (m_visible == 1) {
        if (loggedIn) {
            auto *refresh = new KLRefreshButton(KLRefreshButton::Style::AppBar, [self] {
                if (self)
                    async::startDetached(self->_refresh(true), "book list refresh");
            });
            refresh->setObjectName(QStringLiteral("bookRefreshAction"));
            m_refreshButton = refresh;
            bar.actions << refresh;
            QWidget *add = KLAppBar::buildSimpleBarAction([self] {
                if (self)
                    self->showAddOptions();
            }, KIcon::Add, QString(), S::title_book_add());
            add->setObjectName(QStringLiteral("bookAddAction"));
            bar.actions << add;
            auto *hidden = new GlyphButton(&book_glyphs::eyeOff, S::title_book_hidden(), [self] {
                if (self)
                    base::gotoPage(self, new BookListPage(0));
            });
            hidden->setObjectName(QStringLiteral("bookHiddenAction"));
            bar.actions << hidden;
        }
        auto *help = new GlyphButton(&book_glyphs::help, S::title_help(), [self] {
            if (self)
                self->openGuide();
        });
        help->setObjectName(QStringLiteral("bookHelpAction"));
        bar.actions << help;
    }
    static_cast<QVBoxLayout *>(m_content->layout())->insertWidget(0, new KLAppBar(bar, m_content));
}

QString BookListPage::guideUrl() { return QString::fromUtf8(deploy::kUserGuideUrl) + QStringLiteral("books.html"); }

QString BookListPage::optionIconUrl(const QString &file)
{
    return help_site::url(QStringLiteral("/res/") + file);
}

page_events::EventMap BookListPage::initEventBus()
{
    QPointer<BookListPage> self(this);
    page_events::EventMap map;
    map << qMakePair(events::kBookRefreshLocal, page_events::Handler([self](const QVariant &arg) {
                         if (!self)
                             return;
                         const QVariantList list = arg.toList();
                         // An event with an empty list, or with no list at all, reloads whichever
                         // page gets it. Otherwise the first element has to equal m_visible, so a
                         // list starting with 0 reloads the hidden books alone.
                         if (list.isEmpty() || list.first().toLongLong() == self->m_visible)
                             async::startDetached(self->_refresh(false), "book list reload");
                     }));
    return map;
}

void BookListPage::onStart()
{
    buildBars();
    QPointer<BookListPage> self(this);
    // With the page as its context object, the timer does not fire once the page is destroyed.
    QTimer::singleShot(250, this, [self] {
        if (self)
            async::startDetached(self->_refresh(false), "book list load");
    });
}

// The refresh button passes true for force, the timer and the event bus false. The page may be
// gone when the await returns, so from then on members are reached through self. The button is
// missing on the hidden page and when nobody was logged in as the bars were built.
QCoro::Task<> BookListPage::_refresh(bool force)
{
    QPointer<BookListPage> self(this);
    if (m_refreshButton)
        m_refreshButton->startRefresh();
    co_await async::awaitLogged(m_presenter.refresh(m_visible, force),
                                QStringLiteral("book list refresh failed: "));
    // Every completion clears the spinner, a failed request included.
    if (self && self->m_refreshButton)
        self->m_refreshButton->stopRefresh();
}

// A list that is not marked final fills the grid but leaves the spinner running. delivered() goes
// out last, when the grid already holds the new cells.
void BookListPage::onGetList(const QList<Book> &list, bool isFinal)
{
    m_loaded = true;
    m_rows = list;
    m_stack->setCurrentWidget(m_content);
    rebuild();
    if (isFinal && m_refreshButton)
        m_refreshButton->stopRefresh();
    emit delivered();
}

namespace {
// The window the page is shown in decides the orientation; before that, the screen.
bool landscape(const QWidget *page)
{
    // Without a parent, window() returns the page itself, whose size says nothing about a real
    // window yet; hence the test against page.
    const QWidget *w = page->window();
    if (w && w != page && w->width() > 0 && w->height() > 0)
        return DeviceUtils::isLandscapeSize(QSizeF(w->size()));
    return DeviceUtils::isLandscapeScreen(const_cast<QWidget *>(page));
}
} // namespace

int BookListPage::columnCount() const
{
    if (m_rows.size() <= 1)
        return 1;
    return (landscape(this) || Configs::isIpad) ? 3 : 2;
}

// Width divided by height, as BookGrid expects it: a lone cell 800 px wide in landscape becomes
// 200 px high.
double BookListPage::cellRatio() const
{
    if (columnCount() != 1)
        return Book::getBookRatio(const_cast<BookListPage *>(this), columnCount());
    return landscape(this) ? 4.0 : 2.4785714285714286;
}

void BookListPage::resizeEvent(QResizeEvent *e)
{
    BasePage::resizeEvent(e);
    // BookGrid moves its cells on a resize by itself, so new ones are built only when the column
    // count or the ratio differs from what rebuild() last recorded.
    if (m_loaded && (columnCount() != m_lastColumns || cellRatio() != m_lastRatio))
        rebuild();
}

// Makes new cells from m_rows, and setCells() deletes the old ones. alwaysClickable stays false,
// so the cell turns away taps on a hidden or the current book and onClick is not reached.
void BookListPage::rebuild()
{
    QPointer<BookListPage> self(this);
    const int columns = columnCount();
    QList<QWidget *> cells;
    for (const Book &b : m_rows) {
        BookItemWidget::Options o;
        o.book = b;
        o.isChecked = BookManager::instance().isCurrentBook(b.bookid.value_or(-1));
        o.largeCorners = columns == 1;
        o.onClick = [self](const Book &book) {
            if (!self)
                return;
            // A switch closes the page when it is the page on top; shown inside the desktop home it stays.
            HomeWindow *w = HomeWindow::of(self);
            // switchBook() comes first in the condition, so the switch is tried wherever the page
            // is shown; the other tests decide only about closing.
            if (BookManager::instance().switchBook(book) && w && w->topPage() == self)
                base::popPage(self);
        };
        o.onMoreClick = [self](const Book &book) {
            // The detail page works on a copy, so edits made there do not change m_rows.
            if (self)
                base::gotoPage(self, new BookDetailPage(std::make_shared<Book>(book)));
        };
        cells << new BookItemWidget(o);
    }
    m_lastColumns = columns;
    m_lastRatio = cellRatio();
    m_grid->setCells(cells, columns, m_lastRatio);
    const bool emptyHidden = m_visible == 0 && m_rows.isEmpty();
    m_emptyHidden->setVisible(emptyHidden);
    m_scroll->setVisible(!emptyHidden);
}

void BookListPage::openGuide() { base::openWebPage(this, S::title_book_guide(), guideUrl()); }

void BookListPage::showAddOptions()
{
    QPointer<BookListPage> self(this);
    // The callback needs the sheet, which exists only after the constructor that takes the
    // callback, so a shared holder is filled afterwards. Its QPointer turns null if the sheet is
    // destroyed first. Labels, hints, icons and the index tests must keep one order: 0 new, 1
    // copy, 2 join.
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    const QStringList labels{S::title_book_add(), S::title_book_copy(), S::title_book_join()};
    const QStringList hints{S::title_book_add_hint(), S::title_book_copy_hint(), S::title_book_join_hint()};
    auto *sheet = new SimpleOptionListSheet(labels, S::common_option(), [self, sheetRef](int index, const QString &) {
        if (*sheetRef)
            closeOverlayOf(*sheetRef);
        if (!self)
            return;
        if (index == 0)
            base::gotoPage(self, new BookSubmitPage(nullptr));
        else if (index == 1)
            self->_chooseBookToCopy();
        else if (index == 2)
            base::gotoPage(self, new JoinBookPage);
    }, hints);
    sheet->setObjectName(QStringLiteral("bookAddOptions"));
    sheet->setIconSvg({optionIconUrl(QStringLiteral("ic_book_new.svg")), optionIconUrl(QStringLiteral("ic_book_copy2.svg")),
                       optionIconUrl(QStringLiteral("ic_book_member2.svg"))});
    *sheetRef = sheet;
    base::showSheet(this, sheet);
}

void BookListPage::_chooseBookToCopy()
{
    QPointer<BookListPage> self(this);
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new ChooseBookSheet(S::title_choose_book_to_copy(), [self, sheetRef](const Book &book) {
        if (*sheetRef)
            closeOverlayOf(*sheetRef);
        if (self)
            async::startDetached(self->_startCopyBook(book), "copy book");
    }, -1);
    *sheetRef = sheet;
    base::showSheet(this, sheet);
}

// An answer without success leaves the list as it is, and an exception is logged; both paths still
// reach the dismissal at the end. Taking book by value gives the coroutine its own copy.
QCoro::Task<> BookListPage::_startCopyBook(Book book)
{
    QPointer<BookListPage> self(this);
    // Shared with the dialog's callback, which may outlive this coroutine. Once the callback has
    // cleared it, dismiss() is no longer called.
    auto showing = std::make_shared<bool>(true);
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(this, false, [showing] { *showing = false; });
    try {
        const auto r = co_await BookAPI().copy(session_hooks::userIdOrEmpty(), book.bookid.value_or(-1));
        if (r.isSuccess() && r.data) {
            // A failed write to the local database is only logged: the server has made the copy,
            // so its row is shown anyway.
            try {
                BookDao().insertOrReplace(*r.data);
            } catch (const std::exception &e) {
                logger::w(QStringLiteral("copied book not stored: ") + QString::fromUtf8(e.what()));
            }
            if (self) {
                // The new row stays at the end until the next delivered list replaces m_rows.
                // Going from one book to two also changes the column count, which rebuild() works
                // out anew.
                self->m_rows.append(*r.data);
                self->rebuild();
            }
        }
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("copy book failed: ") + QString::fromUtf8(e.what()));
    }
    if (*showing && loading)
        loading->dismiss();
}
