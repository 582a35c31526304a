/*
 * Guards and carries out editing and deleting of an existing bill. Editing first asks editRefusal,
 * then picks an editor by the bill's type. Deleting goes from the ownership check through a
 * confirmation dialog to deleteConfirmed, which changes the data, starts the sync and announces
 * the result on the event bus.
 */
#include "ui/common/billrow/BillHandler.h"

#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "database/BillDao.h"
#include "texts/S.h"
#include "ui/base/Overlay.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "utils/logger.h"

#include <QPointer>
#include <QTimer>

namespace bill_handler {

// The first matching rule gives the text, with ownership tested before the type. A bill without a
// type counts as -1 and so passes the type rules.
std::optional<QString> editRefusal(const Bill &bill)
{
    if (Bill::isOtherUserBill(&bill))
        return S::error_can_not_option_other_bill();
    const qint64 t = bill.type.value_or(-1);
    if (t == 4)
        return QStringLiteral("收款操作暂时不支持修改，如果需要，建议删除后重新添加");
    if (t == 9)
        return QStringLiteral("还款操作暂时不支持修改，如果需要，建议删除后重新添加");
    if (t == 10 || t == 11)
        return QStringLiteral("债务利息暂时不支持修改，如果需要，建议删除后重新添加");
    if (bill.hasBaoxiaoed())
        return QStringLiteral("已报销账单，暂时不支持修改");
    return std::nullopt;
}

bool onEditBill(QWidget *context, const Bill &bill, const std::optional<Bill> &sourceBill)
{
    if (const auto refusal = editRefusal(bill)) {
        functions::toast(*refusal);
        return false;
    }
    switch (bill.type.value_or(-1)) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5: {
        home_hooks::EditorArgs args;
        args.initType = int(bill.type.value_or(0));
        args.editBill = bill;
        home_hooks::openBillEditor(context, args);
        break;
    }
    case 6:
    case 7:
        home_hooks::openDebtEditor(context, bill);
        break;
    case 20:
        home_hooks::openRefundEditor(context, bill, sourceBill, false);
        break;
    default:
        break;
    }
    return true;
}

QString deleteMessage(const Bill &bill)
{
    // The refund count is read from extra, so a bill flagged as refunded but lacking extra gets
    // the plain text.
    if (bill.hasRefunded() && bill.extra) {
        return S::delete_bill_msg_with_refund_prefix() + QLatin1Char(' ')
            + QString::number(bill.extra->getRefundCount()) + QLatin1Char(' ')
            + S::delete_bill_msg_with_refund_suffix();
    }
    return S::delete_bill_msg();
}

// The bill is taken by value because its status is set to 0 here; the event then carries this
// changed copy, not the caller's bill.
bool deleteConfirmed(QWidget *context, Bill bill)
{
    bool dismissed = false;
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(context, true, [&dismissed] { dismissed = true; });
    bool ok = true;
    try {
        bill.status = 0;
        // A false result is turned into an exception so that it shares the failure path below with
        // errors thrown by the calls.
        if (!home_hooks::deleteBill(bill))
            throw std::runtime_error("bill not deleted");
        logger::d(QStringLiteral("========更新账单状态结束 %1").arg(bill.status.value_or(-1)));
        home_hooks::startSync();
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("delete bill failed: %1").arg(QString::fromUtf8(e.what())));
        ok = false;
    }
    // The dialog may already have been dismissed or destroyed while the work ran; the flag covers
    // the first case, the QPointer the second.
    if (!dismissed && loading)
        loading->dismiss();
    if (!ok) {
        functions::toast(QStringLiteral("删除失败"));
        return false;
    }
    // Sent only after success: the filtered bill sheets take their rows out on this event.
    EventBus::instance().sendEvent(QStringLiteral("bill.delete"), QVariant::fromValue(bill));
    return true;
}

void onDeleteBill(QWidget *context, const Bill &bill, std::function<void()> callback)
{
    if (Bill::isOtherUserBill(&bill)) {
        functions::toast(S::error_can_not_option_other_bill());
        return;
    }
    QPointer<QWidget> ctx = context;
    QWidget *window = context ? context->window() : nullptr;
    platform_utils::DialogReactArgs args;
    args.themeColor = AppTheme::current().errorColor;
    // The bill and callback are captured by copy, as the dialog may confirm after this function
    // has returned. The zero timer only queues the deletion for the event loop, so callback runs
    // before deleteConfirmed does.
    args.confirmCallback = [ctx, window, bill, callback] {
        QWidget *where = ctx ? ctx.data() : window;
        // The deletion starts first; a sheet that closes itself in the callback is gone before
        // the event goes out, which is why the deletion keeps its own context.
        QTimer::singleShot(0, window, [window, bill] { deleteConfirmed(window, bill); });
        Q_UNUSED(where)
        if (callback)
            callback();
    };
    platform_utils::showDialogReact(context, S::common_tips(), deleteMessage(bill), args);
}

} // namespace bill_handler
