/*
 * Lists the logins of the account and lets the user end any but the current one. The page starts
 * with a spinner, and onStart fetches the list into m_records, from which redraw builds the rows.
 * A row's button goes through confirmDelete to _doDelete, which asks the server first and takes
 * the record out of m_records only after it agreed. m_records without a value means that no list
 * has arrived yet, while an empty list is an answer with no logins.
 */
#include "ui/account/loginrecord/LoginRecordManagePage.h"

#include "account/AccountManager.h"
#include "core/async/Detach.h"
#include "core/network/api/AccountAPI.h"
#include "texts/S.h"
#include "ui/common/ScrollBody.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/ActivityIndicator.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/sheet/ListSheet.h"
#include "ui/widget/tipssheet/TipsSheets.h"
#include "utils/date_utils.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

LoginRecordItemWidget::LoginRecordItemWidget(const LoginRecord &record, std::function<void()> onDelete, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loginRecord_%1").arg(record.id.value_or(0)));
    const Theme &t = AppTheme::current();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A long device name is cut, so the button at the row's end always stays in view.
    auto *name = new ElidedLabel(record.name.value_or(QString()), roles::bodyMedium, this);
    name->setObjectName(QStringLiteral("recordName"));
    texts->addWidget(name);
    texts->addWidget(new StyledLabel(date_utils::time2DateTimeNoSecond(record.time.value_or(0)), roles::bodySmall, this));
    row->addLayout(texts, 1);
    const bool current = record.isCurrentLogin();
    auto *button = new KitButton(current ? S::login_record_current() : S::common_delete(), KitButton::Kind::Outlined, this);
    button->setObjectName(QStringLiteral("recordButton"));
    button->setTextPixelSize(12);
    button->setMinimumSize(56, 28);
    if (current) {
        button->setEnabled(false);
    } else {
        button->setTextColor(t.errorColor);
        // Connected only when there is a callback, since calling an empty std::function throws.
        if (onDelete)
            connect(button, &KitButton::activated, this, [onDelete] { onDelete(); });
    }
    row->addWidget(button);
}

void LoginRecordItemWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, AppTheme::current().cardColor);
}

LoginRecordManagePage::LoginRecordManagePage(QWidget *parent)
    : BasePage(parent)
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("LoginRecordManagePage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The scroll area is created in the initialiser list because the app bar needs it as its
    // scroll-to-top target, although it is laid out below the bar.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    KLAppBar::Options bar;
    bar.title = S::login_record_manage();
    bar.scrollToTopTarget = m_scroll;
    auto *about = KLAppBar::buildSimpleBarAction([this] { _showTips(); }, KIcon::None, S::common_shuoming());
    about->setObjectName(QStringLiteral("aboutAction"));
    bar.actions << about;
    col->addWidget(new KLAppBar(bar, this));
    col->addWidget(m_scroll, 1);
    redraw();
}

void LoginRecordManagePage::onStart()
{
    // Put off to the next turn of the event loop, so onStart returns before the request begins.
    // With this as the context object, the timer does not fire for a destroyed page.
    QTimer::singleShot(0, this, [this] { async::startDetached(_refresh(), "login records"); });
}

QCoro::Task<> LoginRecordManagePage::_refresh()
{
    QPointer<LoginRecordManagePage> self(this);
    auto res = co_await AccountAPI().getLoginRecords(AccountManager::instance().userId());
    // A failed request leaves m_records as it was, so the view does not change.
    if (!self || res.ec != 200)
        co_return;
    // A successful answer without data becomes an empty list; left without a value, it would keep
    // the spinner turning.
    m_records = res.data.value_or(QList<LoginRecord>());
    redraw();
}

// Builds the whole content anew from m_records and swaps it into the scroll area, so each change
// of m_records has to be followed by a call.
void LoginRecordManagePage::redraw()
{
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(12, 0, 12, 12);
    col->setSpacing(0);
    if (!m_records) {
        auto *spinner = new ActivityIndicator(20, body);
        spinner->setObjectName(QStringLiteral("recordsSpinner"));
        col->addStretch(1);
        col->addWidget(spinner, 0, Qt::AlignCenter);
        col->addStretch(1);
    } else {
        for (const LoginRecord &r : *m_records) {
            col->addSpacing(12);
            // The callback keeps its own copy of the record, as the list it came from can be
            // replaced or shortened while the row's button is still in use.
            col->addWidget(new LoginRecordItemWidget(r, [this, r] { confirmDelete(r); }, body));
        }
        col->addStretch(1);
    }
    base::replaceScrollBody(m_scroll, body);
}

void LoginRecordManagePage::confirmDelete(const LoginRecord &record)
{
    platform_utils::DialogReactArgs args;
    args.themeColor = AppTheme::current().errorColor;
    // The dialog's callback may run when the page is gone, hence the guarded pointer.
    QPointer<LoginRecordManagePage> self(this);
    args.confirmCallback = [self, record] {
        if (self)
            async::startDetached(self->_doDelete(record), "remove login");
    };
    platform_utils::showDialogReact(this, S::logout(), S::logout_confirm_msg(), args);
}

// Takes the record by value, because the coroutine still needs its id after the wait, when the
// caller's reference may have ended.
QCoro::Task<> LoginRecordManagePage::_doDelete(LoginRecord record)
{
    QPointer<LoginRecordManagePage> self(this);
    auto res = co_await AccountAPI().removeLoginRecord(AccountManager::instance().userId(), record.id.value_or(0),
                                                        record.deviceid.value_or(QString()));
    if (!self || res.ec != 200 || !m_records)
        co_return;
    // Searched by id and not by a remembered position, since the list may have changed during the
    // request. With ids 4, 9 and 12, removing 9 leaves 4 and 12. The loop ends at the first match,
    // because removeAt shifts the later entries down.
    for (qsizetype i = 0; i < m_records->size(); ++i) {
        if (m_records->at(i).id == record.id) {
            m_records->removeAt(i);
            break;
        }
    }
    redraw();
}

void LoginRecordManagePage::_showTips()
{
    base::showSheet(this, new TileTipsListSheet(S::common_shuoming(),
                                                {{S::login_record_tips_delete(), S::login_record_tips_delete_hint(), {}},
                                                 {S::login_record_tips_reset(), S::login_record_tips_reset_hint(), {}},
                                                 {S::login_record_tips_repeat(), S::login_record_tips_repeat_hint(), {}}}));
}
