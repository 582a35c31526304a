#pragma once
#include "currency/AssetStat.h"
#include "ui/base/BasePage.h"
#include "ui/base/LoadRuns.h"
#include "ui/widget/RefreshControls.h"

#include <QCoroTask>
#include <QPointer>

class AssetListView;
class QVBoxLayout;

// The asset tab: summary header, debt and loan cards, accounts grouped by type with a sum per
// group. Local list first, the server when the stored list is old, empty or a refresh is
// forced; foreign balances are converted once prices are known. On phone widths the home page
// supplies the title bar.
class AssetListPage : public BasePage {
    Q_OBJECT
public:
    explicit AssetListPage(QWidget *parent = nullptr);

    AssetStat stat;
    AssetListView *listView() const { return m_list; }
    KLRefreshButton *refreshButton() const { return m_refresh; }
    // Completes when a forced refresh has ended.
    QCoro::Task<> refreshByUser();
    void _autoRefresh(bool force);

    void _onHideAsset(const Asset &asset);
    void _onSortAsset(const Asset &asset);
    void _chooseAssetAddType();

    // The crossed-out eye that opens the hidden assets from the page under context; this page's own
    // bar and the phone home's bar both carry it.
    static QWidget *buildHiddenAssetsAction(QWidget *context);

signals:
    void loaded();

protected:
    page_events::EventMap initEventBus() override;
    void onStart() override;
    void resizeEvent(QResizeEvent *e) override;
    // The home screen embeds this page without pushing it: it starts itself when first shown.
    void showEvent(QShowEvent *e) override;

private:
    // Loads may overlap: each stores what the server answers, and the last to end shows what is
    // stored.
    QCoro::Task<> _doRefresh(bool force);
    void _updateList(const QList<Asset> &list, const std::optional<CurrencyMap> &map, bool convert);
    // Asks for the prices of the currencies shown and puts them in when they come.
    void _convertPrices();
    void buildBar();
    void onTotalTap();
    void onDebtTap();

    QVBoxLayout *m_col = nullptr;
    QWidget *m_bar = nullptr;
    int m_barMode = -1;
    AssetListView *m_list = nullptr;
    QPointer<KLRefreshButton> m_refresh;
    LoadRuns m_runs;
};
