#pragma once
#include "currency/AssetStat.h"
#include "ui/base/BasePage.h"
#include "ui/base/LoadRuns.h"
#include "ui/widget/RefreshControls.h"

#include <QCoroTask>
#include <QPointer>

class AssetListView;
class QStackedLayout;

// The hidden assets (status 2), grouped by type; they can be shown again, edited, deleted or
// opened. Refreshed from the server at most every 12 hours.
class HideAssetListPage : public BasePage {
    Q_OBJECT
public:
    explicit HideAssetListPage(QWidget *parent = nullptr);
    AssetStat stat;
    AssetListView *listView() const { return m_list; }
    QCoro::Task<> _refreshByUser();
    void _autoRefresh();
    void _openGuide();
    bool showsEmptyView() const;
    QWidget *helpButton() const { return m_help; }

signals:
    void loaded();

protected:
    page_events::EventMap initEventBus() override;
    void onStart() override;

private:
    QCoro::Task<> _doRefresh(bool force);
    void _updateList(const QList<Asset> &list, const std::optional<CurrencyMap> &map);

    AssetListView *m_list = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_empty = nullptr;
    QPointer<QWidget> m_help;
    QPointer<KLRefreshButton> m_refresh;
    LoadRuns m_runs;
};
