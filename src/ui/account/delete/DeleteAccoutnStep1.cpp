/*
 * Shows the risks of deleting an account and leads to the page that confirms it, and holds the two
 * helpers those pages share. The button of the risk page replaces it with DeleteAccountByPwd or
 * DeleteAccountByAuth, chosen by the account's platform number. Both use buildDangerButton for
 * their own button and call afterDeleteAccount once the server has answered with 200.
 */
#include "ui/account/delete/DeleteAccoutnStep1.h"

#include "account/AccountManager.h"
#include "account/LocalAccountData.h"
#include "core/kv/KV.h"
#include "texts/S.h"
#include "ui/account/AccountNav.h"
#include "ui/account/delete/DeleteAccountByAuth.h"
#include "ui/account/delete/DeleteAccountByPwd.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace delete_account {
ProcessButton *buildDangerButton(const QString &text, std::function<void()> onPressed, QWidget *parent)
{
    ProcessButton::Options b;
    b.text = text;
    b.bgColor = AppTheme::current().errorColor;
    b.textColor = Qt::white;
    b.roundCorner = 8;
    b.onPressed = std::move(onPressed);
    return new ProcessButton(b, parent);
}

// The uid has to be the one read before the deletion request was sent. It is compared with the
// present session to decide on the logout, while the erasing of local data uses it in either case:
// if account B logged in while A was being deleted, B stays logged in and A's data still goes.
void afterDeleteAccount(QWidget *page, const QString &uid)
{
    KV::saveSysString(QStringLiteral("login_account"), std::nullopt);
    AccountManager &am = AccountManager::instance();
    // A session that changed while the server worked is not the deleted account's.
    if (am.userId() == uid)
        am.onLogout();
    // The page promised that the data is gone: the device keeps none of it either.
    local_account_data::erase(uid);
    account_nav::closePage(page);
}
} // namespace delete_account

DeleteAccoutnStep1::DeleteAccoutnStep1(QWidget *parent)
    : BasePage(parent)
{
    setObjectName(QStringLiteral("DeleteAccoutnStep1"));
    const Theme &t = AppTheme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    KLAppBar::Options bar;
    bar.title = S::cancel_account_risk();
    bar.withDivider = true;
    col->addWidget(new KLAppBar(bar, this));
    // Made without a parent: the scroll area takes ownership in setWidget below.
    auto *body = new QWidget;
    auto *bl = new QVBoxLayout(body);
    bl->setContentsMargins(20, 20, 20, 20);
    bl->setSpacing(8);
    auto *heading = new QLabel(S::cancel_account_risk_hint(), body);
    heading->setFont(t.bodyMedium.withSize(20).withWeight(700).font());
    heading->setWordWrap(true);
    bl->addWidget(heading);
    const QList<QPair<QString, QString>> risks = {{S::cancel_account_risk_1_title(), S::cancel_account_risk_1_hint()},
                                                  {S::cancel_account_risk_3_title(), S::cancel_account_risk_3_hint()},
                                                  {S::cancel_account_risk_4_title(), S::cancel_account_risk_4_hint()}};
    for (const auto &r : risks) {
        bl->addSpacing(12);
        auto *title = new QLabel(r.first, body);
        title->setFont(t.bodyMedium.withWeight(700).font());
        bl->addWidget(title);
        auto *hint = new StyledLabel(r.second, roles::hint, body);
        hint->setWordWrap(true);
        bl->addWidget(hint);
    }
    bl->addSpacing(32);
    auto *next = delete_account::buildDangerButton(S::cancel_account_risk_next(), [this] {
        // Platforms 2 and 6 confirm by password, all others by authorisation. With no user or no
        // platform the value is -1, which leads to the authorisation page.
        const qint64 platform = AccountManager::instance().user ? AccountManager::instance().user->platform.value_or(-1) : -1;
        QWidget *next = (platform == 2 || platform == 6) ? static_cast<QWidget *>(new DeleteAccountByPwd)
                                                         : static_cast<QWidget *>(new DeleteAccountByAuth);
        // The window is fetched while this page is still in it; after closePage the page can no
        // longer be relied on to find the place where the next one opens.
        QWidget *ctx = window();
        account_nav::closePage(this);
        base::gotoPage(ctx, next);
    }, body);
    next->setObjectName(QStringLiteral("riskNext"));
    bl->addWidget(next);
    bl->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    col->addWidget(scroll, 1);
}
