/*
 * Collects a book and two days, has the user confirm, then clears that range on the server first
 * and on this device second. Choices come in through chooseBook and pickDate, which refuse
 * unsuitable values and leave the earlier ones in place. _showConfirmDialog tests that the choices
 * are complete before it asks for the code, and _startClear does the work once the code is
 * accepted. One busy flag, shown on the button, keeps a second run from starting during a request.
 * The footer builder at the end is shared with the delete page.
 */
#include "ui/book/ClearBookPage.h"

#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/balance/AssetDataHelper.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/api/BookAPI.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/book/BookDetailPage.h"
#include "ui/book/ChooseBookSheet.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/picker/DatePickerWidget.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QLabel *trailing(const QString &name)
{
    auto *l = new StyledLabel(QString(), [](const Theme &t) { return t.bodySmall.withSize(14); });
    l->setObjectName(name);
    return l;
}

QString localClearFailed()
{
    return QStringLiteral("服务器上的账单已清除，但本机的账单清除失败，请再清除一次");
}

QString dayText(const std::optional<QDate> &d)
{
    // The formatter takes a date with a time, so the day is wrapped at midnight; without a day the
    // arrow stands alone.
    return d ? date_utils::format2Date(QDateTime(*d, QTime(0, 0))) + QStringLiteral("  ›") : QStringLiteral("›");
}
} // namespace

ClearBookPage::ClearBookPage(const std::optional<Book> &book, QWidget *parent) : BasePage(parent)
{
    setObjectName(QStringLiteral("clearBookPage"));
    // A book the user does not own is dropped without a message, which leaves the row empty for
    // the picker to fill.
    if (book && book_rules::isOwner(*book))
        m_book = book;
    QPointer<ClearBookPage> self(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new KLAppBar(S::book_clear_title(), this));
    auto *body = new QWidget;
    auto *c = new QVBoxLayout(body);
    c->setContentsMargins(12, 12, 12, 12);
    c->setSpacing(0);
    // This lambda captures locals by reference, so it may be called only inside the constructor.
    // The tap handlers passed to it live on in the rows and therefore capture just the guarded
    // pointer, by value.
    auto add = [&](const QString &name, const QString &title, QLabel *value, std::function<void()> tap, bool last) {
        OptionItem::Options o;
        o.title = title;
        o.trailingWidget = value;
        o.onTap = std::move(tap);
        o.lastInGroup = last;
        auto *row = new OptionItem(o);
        row->setObjectName(name);
        c->addWidget(row);
    };
    m_bookValue = trailing(QStringLiteral("clearBookValue"));
    m_startValue = trailing(QStringLiteral("clearStartValue"));
    m_endValue = trailing(QStringLiteral("clearEndValue"));
    add(QStringLiteral("clearBookRow"), S::title_clear_book(), m_bookValue, [self] {
        if (self)
            self->_chooseBook();
    }, false);
    add(QStringLiteral("clearStartRow"), S::title_clear_book_start(), m_startValue, [self] {
        if (self)
            self->_showDatePicker(true);
    }, false);
    add(QStringLiteral("clearEndRow"), S::title_clear_book_end(), m_endValue, [self] {
        if (self)
            self->_showDatePicker(false);
    }, true);
    m_button = book_pages::addDangerFooter(c, S::clear_book_tips(), S::start_clear_book(),
                                           QStringLiteral("startClearButton"), [self] {
                                               if (self)
                                                   self->_showConfirmDialog();
                                           });
    col->addWidget(body, 1);
    // updateRows dereferences the three labels and the button, so it can run only after all four
    // are created.
    updateRows();
}

QString ClearBookPage::bookText() const { return m_book ? m_book->name.value_or(QString()) : QString(); }

// The fields reach the screen only through here, so a change to the book, a day or the busy flag
// must be followed by a call.
void ClearBookPage::updateRows()
{
    m_bookValue->setText(bookText() + QStringLiteral("  ›"));
    m_startValue->setText(dayText(m_start));
    m_endValue->setText(dayText(m_end));
    m_button->setLoading(m_clearing);
}

void ClearBookPage::chooseBook(const Book &book)
{
    // The picker lists shared books too; only the owner may clear one, the choice stays as it was.
    if (!book_rules::isOwner(book)) {
        functions::toast(S::error_only_book_owner_can_clear());
        return;
    }
    m_book = book;
    updateRows();
}

void ClearBookPage::_chooseBook()
{
    QPointer<ClearBookPage> self(this);
    // The callback has to close a sheet that does not exist yet when the callback is made, so it
    // looks through a shared holder that is filled right after construction. The QPointer inside
    // turns null if the sheet is destroyed first. The sheet is closed before chooseBook runs, so
    // it goes away even when the book is then refused.
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new ChooseBookSheet(S::title_choose_book_to_clear(), [self, sheetRef](const Book &book) {
        if (*sheetRef)
            closeOverlayOf(*sheetRef);
        if (self)
            self->chooseBook(book);
    }, -1, m_book ? m_book->bookid : std::nullopt);
    *sheetRef = sheet;
    base::showSheet(this, sheet);
}

void ClearBookPage::_showDatePicker(bool start)
{
    QPointer<ClearBookPage> self(this);
    DatePickerWidget::Options o;
    const std::optional<QDate> at = start ? m_start : m_end;
    // Opens on the day already picked for this end of the range, or on today when there is none.
    o.initialDate = QDateTime(at.value_or(QDate::currentDate()), QTime(0, 0));
    o.onConfirm = [self, start](const QDateTime &picked) {
        if (self)
            self->pickDate(start, picked.date());
    };
    DatePickerWidget::showInSheet(this, o);
}

// The new day is compared with the opposite end only, and only if that end is set, so the two can
// be picked in either order. Equal days pass: with a start of 10 May, an end of 10 May is accepted
// as a one-day range, while 9 May is refused and the former end stays.
bool ClearBookPage::pickDate(bool start, const QDate &day)
{
    if ((start && m_end && *m_end < day) || (!start && m_start && *m_start > day)) {
        functions::toast(S::error_end_date_before_start_date());
        return false;
    }
    (start ? m_start : m_end) = day;
    updateRows();
    return true;
}

void ClearBookPage::_showConfirmDialog()
{
    // These tests come before the dialog so that nobody types a code for a request that cannot be
    // sent.
    if (m_clearing)
        return;
    if (!m_book) {
        functions::toast(S::error_choose_book_to_clear());
        return;
    }
    if (!m_start || !m_end) {
        functions::toast(S::error_choose_date_range());
        return;
    }
    // Checked again here: the user may have changed since the book was chosen.
    if (!book_rules::isOwner(*m_book)) {
        functions::toast(S::error_only_book_owner_can_clear());
        return;
    }
    QPointer<ClearBookPage> self(this);
    base::showConfirmCodeDialog(this, [self] {
        if (self)
            async::startDetached(self->_startClear(), "clear book");
    });
}

QCoro::Task<> ClearBookPage::_startClear()
{
    // Tested again because the page may have changed while the dialog was open; the dereferences
    // below rely on all three values being set.
    if (m_clearing || !m_book || !m_start || !m_end)
        co_return;
    QPointer<ClearBookPage> self(this);
    // Set before the first suspension, so a second call during the request stops at the guard
    // above.
    m_clearing = true;
    updateRows();
    // Id, range and user are copied into locals because the page may be gone after the await. The
    // server and the local store thus also get the same values, even if the user changes
    // meanwhile.
    const qint64 bookId = m_book->bookid.value_or(-1);
    // Days become seconds in the device's time zone, from midnight to 23:59:59. A range from 1 May
    // to 1 May gives two stamps 86399 seconds apart when the clock does not shift that day.
    const qint64 start = QDateTime(*m_start, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    const qint64 end = QDateTime(*m_end, QTime(23, 59, 59), Qt::LocalTime).toSecsSinceEpoch();
    const QString uid = session_hooks::userIdOrEmpty();
    APIResult<NoData> r = co_await async::awaitLogged(BookAPI().clearBook(uid, bookId, start, end), {},
                                                      QStringLiteral("clear failed: "));
    // Every answer ends the busy state; a failure leaves the page usable for another try.
    if (self) {
        m_clearing = false;
        updateRows();
    }
    if (!r.isSuccess())
        co_return;
    // The server has cleared the range: this device follows whether or not the page is still open.
    try {
        // The last second of the last day is included. The bills' effect on the balances goes
        // with them, as when a bill is deleted.
        balance::AssetDataHelper::clearBookRange(uid, bookId, start, end);
    } catch (const std::exception &e) {
        // Nothing local went: the page stays for another try, which the server answers alike.
        logger::w(QStringLiteral("local bills not cleared: ") + QString::fromUtf8(e.what()));
        functions::toastError(localClearFailed());
        // Leaving here skips the refresh event, the cleared signal and the closing of the page.
        co_return;
    }
    // Sent after the local deletion, so a listener that rereads the store finds the bills gone,
    // and sent even when the page has been closed.
    EventBus::instance().sendEvent(QStringLiteral("bill.main_refresh_local"));
    if (self) {
        // The signal goes out before the pop, while the page is sure to exist.
        emit self->cleared();
        base::popPage(self);
    }
}

namespace book_pages {
ProcessButton *addDangerFooter(QVBoxLayout *column, const QString &warning, const QString &buttonText,
                               const QString &objectName, std::function<void()> onPressed)
{
    // The widgets are made without a parent; the layout hands them to the widget it is installed
    // on, which then owns them.
    auto *tips = new StyledLabel(warning, roles::hint);
    tips->setWordWrap(true);
    tips->setContentsMargins(0, 12, 0, 12);
    column->addWidget(tips);
    ProcessButton::Options b;
    b.text = buttonText;
    b.bgColor = AppTheme::current().errorColor;
    b.textColor = Qt::white;
    b.roundCorner = 8;
    b.onPressed = std::move(onPressed);
    auto *button = new ProcessButton(b);
    button->setObjectName(objectName);
    column->addWidget(button);
    // The stretch takes the spare height and keeps the rows at the top, so a widget added to the
    // column later would land below the gap.
    column->addStretch(1);
    // Returned so that the caller can switch the button's loading state during its request.
    return button;
}
} // namespace book_pages
