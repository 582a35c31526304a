/*
 * Takes the user from an invitation code to membership in two steps on one page. rebuild draws
 * either the code entry or the book preview, depending on whether m_book is set; _startGetBookInfo
 * and _startJoin check the input and flags, then start _lookup and _join as detached coroutines.
 * Since the page can be destroyed while either waits for the server, both hold a QPointer to it
 * and test that before touching members again. m_loading and m_joining block a second request and
 * also give a freshly built button its spinner state.
 */
#include "ui/book/JoinBookPage.h"

#include "utils/SessionHooks.h"
#include "core/async/Detach.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/api/BookAPI.h"
#include "database/BookDao.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/book/BookItems.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/Tappable.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/logger.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

namespace {
// Invitation codes are digits: anything else typed or pasted (a space inside a code) is dropped.
class CodeDigitsValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the text instead of rejecting it, and moves the cursor back by one for each dropped
    // character before it. With "12 34" and the cursor at 4, the space at index 2 is dropped,
    // giving "1234" and cursor 3, still just after the 3. The result is Acceptable even when empty
    // or short, because QLineEdit withholds returnPressed for unacceptable input; the length is
    // checked in _startGetBookInfo.
    State validate(QString &input, int &pos) const override
    {
        QString digits;
        int cursor = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits += c;
            else if (i < pos)
                --cursor;
        }
        input = digits;
        pos = cursor;
        return Acceptable;
    }
};

// Keeps a 16:9 box for the previewed book.
class RatioBox : public QWidget {
public:
    explicit RatioBox(QWidget *child) : m_child(child)
    {
        child->setParent(this);
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    bool hasHeightForWidth() const override { return true; }
    // Integer arithmetic, rounded down: a width of 320 gives 180, a width of 100 gives 56.
    int heightForWidth(int w) const override { return w * 9 / 16; }
    QSize sizeHint() const override { return {320, 180}; }

protected:
    // The child is in no layout, so its geometry has to follow the box here.
    void resizeEvent(QResizeEvent *) override { m_child->setGeometry(rect()); }

private:
    QWidget *m_child;
};

class GuideLink : public Tappable<StyledLabel, false> {
public:
    GuideLink(const QString &text, std::function<void()> onTap)
        : Tappable(std::move(onTap), text, [](const Theme &t) { return t.bodySmall.withSize(14); })
    {
        setObjectName(QStringLiteral("joinGuideLink"));
        setAlignment(Qt::AlignCenter);
        setContentsMargins(12, 12, 12, 12);
    }
};
} // namespace

JoinBookPage::JoinBookPage(QWidget *parent) : BasePage(parent)
{
    setObjectName(QStringLiteral("joinBookPage"));
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(0);
    m_col->addWidget(new KLAppBar(S::title_book_join(), this));
    rebuild();
}

QLineEdit *JoinBookPage::codeField() const { return m_field ? m_field->field() : nullptr; }

// Replaces everything below the app bar. It runs once from the constructor and again when a lookup
// has found a book.
void JoinBookPage::rebuild()
{
    // Read before the old body is scheduled for deletion and m_field is cleared; the text is put
    // back if the code form is built again.
    QString typed = codeField() ? codeField()->text() : QString();
    if (m_body)
        m_body->deleteLater();
    // These widgets go with the old body. Clearing them keeps codeField and the coroutines from
    // using dying widgets; the branch below sets just the ones it creates.
    m_field = nullptr;
    m_confirm = nullptr;
    m_join = nullptr;
    m_body = new QWidget(this);
    auto *c = new QVBoxLayout(m_body);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(0);
    QPointer<JoinBookPage> self(this);
    if (!m_book) {
        OptionEditItem::Options o;
        o.title = S::book_invite_code();
        o.hintText = S::common_click_to_input();
        m_field = new OptionEditItem(o);
        m_field->setObjectName(QStringLiteral("inviteCodeRow"));
        m_field->field()->setValidator(new CodeDigitsValidator(m_field->field()));
        m_field->field()->setInputMethodHints(Qt::ImhDigitsOnly);
        m_field->field()->setText(typed);
        connect(m_field->field(), &QLineEdit::returnPressed, this, [self] {
            if (self)
                self->_startGetBookInfo();
        });
        c->addWidget(m_field);
        ProcessButton::Options b;
        b.text = S::common_confirm();
        b.roundCorner = 8;
        b.loading = m_loading;
        b.onPressed = [self] {
            if (self)
                self->_startGetBookInfo();
        };
        m_confirm = new ProcessButton(b);
        m_confirm->setObjectName(QStringLiteral("joinLookupButton"));
        m_confirm->setContentsMargins(12, 12, 12, 12);
        c->addWidget(m_confirm);
        c->addWidget(new GuideLink(S::book_join_guide_title(), [self] {
            if (self)
                self->_showInviteCodeGuideSheet();
        }));
        // Focus waits for the next turn of the event loop, as the constructor runs this before the
        // page can be shown. The field is the timer's context object, so the call is dropped if
        // the field is destroyed first.
        QTimer::singleShot(0, m_field->field(), [f = QPointer<QLineEdit>(m_field->field())] {
            if (f)
                f->setFocus();
        });
    } else {
        BookItemWidget::Options o;
        o.book = *m_book;
        auto *box = new RatioBox(new BookItemWidget(o));
        box->setObjectName(QStringLiteral("joinPreview"));
        auto *wrap = new QWidget;
        auto *wl = new QVBoxLayout(wrap);
        wl->setContentsMargins(12, 12, 12, 0);
        wl->addWidget(box);
        c->addWidget(wrap);
        ProcessButton::Options b;
        b.text = S::book_join_confirm();
        b.roundCorner = 8;
        b.loading = m_joining;
        b.onPressed = [self] {
            if (self)
                self->_startJoin();
        };
        m_join = new ProcessButton(b);
        m_join->setObjectName(QStringLiteral("joinConfirmButton"));
        m_join->setContentsMargins(12, 12, 12, 12);
        c->addWidget(m_join);
    }
    c->addStretch(1);
    m_col->addWidget(m_body, 1);
}

void JoinBookPage::_startGetBookInfo()
{
    if (m_loading)
        return;
    const QString code = codeField() ? codeField()->text().trimmed() : QString();
    // Fewer than 8 digits, including an empty field, ends in a toast without a request. Longer
    // codes are left to the server to judge.
    if (code.size() < 8) {
        functions::toast(S::book_invite_code_empty());
        return;
    }
    async::startDetached(_lookup(code), "book by code");
}

// The code is taken by value so that the coroutine frame owns it throughout the wait, whatever
// happens to the field.
QCoro::Task<> JoinBookPage::_lookup(QString code)
{
    QPointer<JoinBookPage> self(this);
    m_loading = true;
    if (m_confirm)
        m_confirm->setLoading(true);
    APIResult<Book> r =
        co_await async::awaitLogged(BookAPI().getBookInfoByCode(session_hooks::userIdOrEmpty(), code), {},
                                    QStringLiteral("book by code failed: "));
    if (!self)
        co_return;
    m_loading = false;
    if (r.isSuccess() && r.data) {
        m_book = *r.data;
        // Kept beside the book so that _join sends the code this preview came from; the field is
        // gone once rebuild has run.
        m_code = code;
        rebuild();
    } else if (m_confirm) {
        m_confirm->setLoading(false);
    }
    // Emitted after success and failure alike, as long as the page still exists; previewed() tells
    // the two apart.
    emit lookedUp();
}

void JoinBookPage::_startJoin()
{
    if (m_joining || !m_book)
        return;
    async::startDetached(_join(), "join book");
}

QCoro::Task<> JoinBookPage::_join()
{
    QPointer<JoinBookPage> self(this);
    m_joining = true;
    if (m_join)
        m_join->setLoading(true);
    APIResult<Book> r =
        co_await async::awaitLogged(BookAPI().joinBookByCode(session_hooks::userIdOrEmpty(), m_code), {},
                                    QStringLiteral("join failed: "));
    // A success without a book counts as a failure too. The preview stays and its button is
    // released, so the user can try again.
    if (!r.isSuccess() || !r.data) {
        if (self) {
            m_joining = false;
            if (m_join)
                m_join->setLoading(false);
        }
        co_return;
    }
    // The server has made the user a member: this device follows whether or not the page is
    // still open.
    try {
        BookDao().insertOrReplace(*r.data);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("joined book not stored: ") + QString::fromUtf8(e.what()));
    }
    // Sent after the insert, so a listener that reads the books finds the new row, and sent even
    // if storing failed.
    EventBus::instance().sendEvent(events::kBookRefreshLocal);
    if (!self)
        co_return;
    m_joining = false;
    // Announced before the page is popped, while it is still there to emit.
    emit joined();
    base::popPage(self);
}

void JoinBookPage::_showInviteCodeGuideSheet()
{
    // The choice callback is empty: the rows are steps to read, not actions.
    auto *sheet = new SimpleOptionListSheet({S::book_join_guide_1(), S::book_join_guide_2(), S::book_join_guide_3()},
                                            S::book_join_guide_title(), [](int, const QString &) {});
    sheet->setObjectName(QStringLiteral("joinGuideSheet"));
    sheet->setTitleStyle(AppTheme::current().bodyMedium.withSize(14).withWeight(600));
    base::showSheet(this, sheet);
}
