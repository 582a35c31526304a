#pragma once
#include "bean/Asset.h"
#include "ui/widget/sheet/ListSheet.h"

#include <functional>
#include <optional>

// The account chooser in a bottom sheet: the user's normal accounts (not hidden, not finished,
// no debts or loans), optionally one asset type, optionally a "no account" entry. The caller's
// callback closes the sheet.
class ChooseAssetSheetWidget : public AbsListSheet<std::optional<Asset>> {
    Q_OBJECT
public:
    using OnChoose = std::function<void(const std::optional<Asset> &)>;
    struct Options {
        QString title = QStringLiteral("选择扣款账户");
        qint64 assetType = -1;
        bool canChooseNull = false;
        qint64 choosedAssetId = -1;
    };
    ChooseAssetSheetWidget(OnChoose onChoose, const Options &o, QWidget *parent = nullptr);
    // Opens the sheet over `from`; a choice closes it, then goes to onChoose.
    static void openSheet(QWidget *from, const Options &o, OnChoose onChoose);
    ~ChooseAssetSheetWidget() override;

    QList<std::optional<Asset>> _filterList(const QList<Asset> &assets) const;

protected:
    QCoro::Task<QList<std::optional<Asset>>> loadFromDB() override;
    QCoro::Task<bool> needRefresh(const QList<std::optional<Asset>> &local) override;
    QCoro::Task<std::optional<QList<std::optional<Asset>>>> loadFromAPI() override;
    QWidget *buildItem(const std::optional<Asset> &item, int index) override;
    QList<ActionItem> buildActions() override;

private:
    void chooseAssetAddType();
    OnChoose m_onChoose;
    Options m_o;
};
