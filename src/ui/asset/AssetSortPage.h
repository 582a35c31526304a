#pragma once
#include "bean/Asset.h"
#include "ui/base/BasePage.h"
#include "ui/widget/OptionRows.h"

#include <QCoroTask>
#include <QPointer>
#include <optional>

class QListWidget;

// Puts the assets of one type (optionally one subtype, one status) into a new order by dragging;
// saving sends the ids to the server, then stores each asset's position as its sort.
class AssetSortPage : public BasePage {
    Q_OBJECT
public:
    AssetSortPage(qint64 type, qint64 stype, qint64 status, QWidget *parent = nullptr);
    static QString titleOf(qint64 type);

    const std::optional<QList<Asset>> &assets() const { return m_assets; }
    bool orderChanged() const { return m_orderChanged; }
    bool isSaving() const { return m_saving; }
    // The list reports the target before the moved row is taken out.
    void _onSortChanged(int oldIndex, int newIndex);
    void _saveOrders();
    QListWidget *list() const { return m_list; }

signals:
    void loaded();

protected:
    void onStart() override;

private:
    void loadFromDB();
    void fill();
    QCoro::Task<> _doSave();

    qint64 m_type, m_stype, m_status;
    std::optional<QList<Asset>> m_assets;
    bool m_orderChanged = false;
    bool m_saving = false;
    QListWidget *m_list = nullptr;
    QWidget *m_saveBar = nullptr;
    QPointer<ProcessButton> m_save;
};
