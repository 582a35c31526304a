#pragma once
#include "bean/Asset.h"
#include "ui/asset/preview/AssetListView.h"

#include <QCoroTask>

#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

// The asset actions shared by the asset list, the hidden assets and the detail pages: adding
// (type chooser, then the editor), editing, opening the detail page and the delete flow.
class AssetHelper {
public:
    // Adding needs a logged-in user ("请先登录" otherwise), then the type sheet.
    static void addAsset(QWidget *context);
    // The type sheet; a chosen type of kind 1 to 4 opens the editor in add mode.
    static void chooseAssetAddType(QWidget *context, bool fullHeight = false);
    // The editor that fits the asset: types 1 to 4 the account editor; debts and loans their own.
    static void gotoEdit(QWidget *context, const Asset &asset);
    // The detail page that fits the asset: credit card, account, or a debt's own page.
    static void openDetail(QWidget *context, const Asset &asset);
    // Confirmation, typed-back code, server delete, local delete (finished before the events),
    // then "bill.main_refresh_local", "asset.refresh_local", "asset.delete" and the callback.
    static void deleteAsset(QWidget *context, const Asset &asset, std::function<void()> successCallback = {});

    // Hides or shows the asset on the server, then stores the toggled status and sends
    // "asset.refresh_local"; a loading dialog covers the wait. False when the server refused.
    static QCoro::Task<bool> toggleVisible(QWidget *context, Asset asset);
    // The row actions every asset list shares: open, edit, delete.
    static AssetListView::Actions listActions(QWidget *context);

    // The asset carried by an event: an Asset, or the stored row as a map.
    static std::optional<Asset> assetOfEvent(const QVariant &arg);
};
