#pragma once
#include "bean/Bill.h"
#include "bean/billlist/RangeBillListSingleGroup.h"
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class KLRefreshButton;
class KLRefreshIndicator;

// Loads the bills the server booked for one plan or task (its pack id): the local table first,
// the server when the local list is empty or older than 12 hours, and on every later refresh.
class PackBillsPresenter {
public:
    using View = std::function<void(const std::optional<QList<Bill>> &bills)>;
    PackBillsPresenter(qint64 packId, QString kind, View view);
    ~PackBillsPresenter();
    QCoro::Task<> refreshBillList(bool onlyLocal = false);
    QCoro::Task<> _loadFromAPI();
    static QString _refreshKey(qint64 packId);
    bool loadedOnce() const { return m_loadedOnce; }

private:
    qint64 m_packId;
    QString m_kind;
    View m_view;
    bool m_loadedOnce = false;
    std::shared_ptr<bool> m_alive;
};

// The frame of the two detail pages: head rows of the subclass, then the pack's bills as one
// group, newest first. Edits and deletions of listed bills reread the local table.
class PackBillsPage : public BasePage {
    Q_OBJECT
public:
    // onDelete: a "删除" action in the bar runs it.
    PackBillsPage(const QString &title, qint64 packId, const QString &kind, std::function<void()> onDelete = {},
                  QWidget *parent = nullptr);
    ~PackBillsPage() override;
    const QList<BillPtr> &bills() const { return m_list.billList; }
    PackBillsPresenter *presenter() const { return m_presenter.get(); }
    void onGetBillList(const std::optional<QList<Bill>> &bills);
    KLRefreshButton *refreshButton() const { return m_refreshButton; }

protected:
    page_events::EventMap initEventBus() override;
    void onStart() override;
    // Rows above the bills (built again with every rebuild).
    virtual QList<QWidget *> headRows() { return {}; }
    virtual QString groupTitle(int count) const = 0;
    virtual QWidget *emptyRow() { return nullptr; }
    void rebuild();

private:
    QScrollArea *m_scroll;
    QVBoxLayout *m_rows;
    KLRefreshIndicator *m_indicator;
    KLRefreshButton *m_refreshButton;
    RangeBillListSingleGroup m_list;
    std::unique_ptr<PackBillsPresenter> m_presenter;
};
