/*
 * Gathers the actions on assets that several pages share: adding, editing, opening, deleting,
 * hiding or showing, and reading an asset out of an event. Pages are chosen by the asset's type
 * number, where 1 to 4 share one form and 5 has its own loan pages. Deleting and toggling go to
 * the server first, then to the local database, and then announce the change on the EventBus so
 * that listeners can reload. Callbacks that run later hold their context in a QPointer, because
 * the widget may be gone by then.
 */
#include "ui/asset/AssetHelper.h"

#include "core/async/Detach.h"
#include "core/balance/AssetDataHelper.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/api/AssetAPI.h"
#include "database/AssetDao.h"
#include "texts/S.h"
#include "ui/asset/debtloan/detail/DebtAssetDetailPage.h"
#include "ui/asset/debtloan/submit/SubmitLoanPage.h"
#include "ui/asset/detail/AssetDetailPage.h"
#include "ui/asset/submit/ChooseAssetTypeSheet.h"
#include "ui/asset/submit/SubmitAssetCommonWidget.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/logger.h"

#include <QPointer>

namespace {
// Asset and callback are taken by value, so they live in the coroutine while the request runs. If
// the server refuses, nothing local changes, no event is sent and the callback is not called.
QCoro::Task<> doDelete(Asset asset, std::function<void()> successCallback)
{
    const QString uid = home_hooks::userId();
    const qint64 id = asset.assetId.value_or(-1);
    const auto r = co_await AssetAPI().deleteAsset(uid, id);
    if (!r.isSuccess())
        co_return;
    // The local delete finishes before anyone reloads, so the reload no longer shows the asset.
    try {
        balance::AssetDataHelper().deleteAsset(uid, id);
    } catch (const std::exception &e) {
        // The exception ends here, so the events and the callback below still follow: the server
        // has already deleted the asset.
        logger::w(QStringLiteral("local delete of asset failed: ") + QString::fromUtf8(e.what()));
        functions::toast(QStringLiteral("本地删除失败，请刷新后重试"));
    }
    EventBus &bus = EventBus::instance();
    bus.sendEvent(QStringLiteral("bill.main_refresh_local"));
    bus.sendEvent(QStringLiteral("asset.refresh_local"));
    // Carries the whole asset as its argument, a form that assetOfEvent can read back.
    bus.sendEvent(QStringLiteral("asset.delete"), QVariant::fromValue(asset));
    if (successCallback)
        successCallback();
}
} // namespace

void AssetHelper::addAsset(QWidget *context)
{
    if (!home_hooks::isLoggedIn()) {
        functions::toast(QStringLiteral("请先登录"));
        return;
    }
    chooseAssetAddType(context);
}

void AssetHelper::chooseAssetAddType(QWidget *context, bool fullHeight)
{
    QPointer<QWidget> ctx(context);
    auto *sheet = new ChooseAssetTypeSheet(
        [ctx](QWidget *sheetWidget, const AssetType &type, const std::optional<Bank> &bank) {
            // The sheet closes before the type is checked, so a choice outside 1 to 4, or one
            // without a type, closes it and opens no page.
            closeOverlayOf(sheetWidget);
            const qint64 kind = type.type.value_or(0);
            if (kind < 1 || kind > 4)
                return;
            base::gotoPage(ctx ? ctx.data() : nullptr, new SubmitAssetCommonWidget(type, bank));
        },
        S::title_choose_asset_type());
    base::showSheet(context, sheet, fullHeight);
}

// A missing type reads as 0 and opens nothing; the same holds in openDetail.
void AssetHelper::gotoEdit(QWidget *context, const Asset &asset)
{
    const qint64 type = asset.type.value_or(0);
    if (type >= 1 && type <= 4)
        base::gotoPage(context, new SubmitAssetCommonWidget(asset));
    else if (type == 5)
        base::gotoPage(context, new SubmitLoanPage(asset));
}

void AssetHelper::openDetail(QWidget *context, const Asset &asset)
{
    const qint64 type = asset.type.value_or(0);
    if (type == 2)
        base::gotoPage(context, new CreditAssetDetailPage(asset));
    else if (type == 1 || type == 3 || type == 4)
        base::gotoPage(context, new CommonAssetDetailPage(asset));
    else if (type == 5)
        base::gotoPage(context, new DebtAssetDetailPage(asset));
}

void AssetHelper::deleteAsset(QWidget *context, const Asset &asset, std::function<void()> successCallback)
{
    QPointer<QWidget> ctx(context);
    platform_utils::DialogReactArgs args;
    args.confirmText = S::asset_delete_confirm();
    args.themeColor = AppTheme::current().errorColor;
    // Two confirmations in a row: accepting this dialog only opens the code dialog, and the
    // request starts from the callback of that one.
    args.confirmCallback = [ctx, asset, successCallback] {
        base::showConfirmCodeDialog(ctx ? ctx.data() : nullptr, [ctx, asset, successCallback] {
            async::startDetached(doDelete(asset, successCallback), "delete asset");
        });
    };
    platform_utils::showDialogReact(context, S::asset_delete_title2(), S::asset_delete_msg(), args);
}

QCoro::Task<bool> AssetHelper::toggleVisible(QWidget *context, Asset asset)
{
    // The overlay can be destroyed during the wait, so it is held by a guarded pointer and
    // dismissed only if it still exists. The context itself is not used after the wait.
    QPointer<Overlay> loading = kelora_dialog::showLoadingDialog(context);
    const auto r = co_await AssetAPI().visible(home_hooks::userId(), asset.assetId.value_or(-1));
    if (loading)
        loading->dismiss();
    if (!r.isSuccess())
        co_return false;
    // Flips the coroutine's own copy, and only after the server agreed; the caller's asset keeps
    // its old state until it is loaded again.
    asset.toggleVisible();
    try {
        AssetDao().insertOrReplace(asset);
    } catch (const std::exception &e) {
        // A failed local write is logged but does not change the result: true means that the
        // server accepted the change.
        logger::w(QStringLiteral("asset visibility not stored: ") + QString::fromUtf8(e.what()));
    }
    EventBus::instance().sendEvent(QStringLiteral("asset.refresh_local"));
    co_return true;
}

// The actions can outlive the widget they were made for; each then does nothing. Deletion passes
// no success callback here, so a list learns of it through the events of doDelete.
AssetListView::Actions AssetHelper::listActions(QWidget *context)
{
    QPointer<QWidget> ctx(context);
    AssetListView::Actions a;
    a.onTap = [ctx](const Asset &asset) {
        if (ctx)
            openDetail(ctx, asset);
    };
    a.onEdit = [ctx](const Asset &asset) {
        if (ctx)
            gotoEdit(ctx, asset);
    };
    a.onDelete = [ctx](const Asset &asset) {
        if (ctx)
            deleteAsset(ctx, asset);
    };
    return a;
}

std::optional<Asset> AssetHelper::assetOfEvent(const QVariant &arg)
{
    // The exact type is compared as well, because canConvert alone also accepts other types that
    // merely have a conversion to Asset.
    if (arg.canConvert<Asset>() && arg.metaType() == QMetaType::fromType<Asset>())
        return arg.value<Asset>();
    if (arg.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    // A map is turned into a database row so that AssetDao can parse it like a stored one. Int and
    // LongLong both become 64-bit integers, strings become UTF-8, and value types not listed
    // become null.
    DbRow row = DbRow::object();
    const QVariantMap map = arg.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QVariant &v = it.value();
        const std::string key = it.key().toStdString();
        switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            row[key] = v.toLongLong();
            break;
        case QMetaType::Double:
            row[key] = v.toDouble();
            break;
        case QMetaType::QString:
            row[key] = v.toString().toStdString();
            break;
        default:
            row[key] = nullptr;
            break;
        }
    }
    try {
        return AssetDao().parseFromDB(row);
    } catch (const std::exception &) {
        // A row that the parser rejects gives no asset, the same result as an argument of another
        // type.
        return std::nullopt;
    }
}
