#pragma once
#include "bean/Asset.h"
#include "bean/Bill.h"
#include "bean/billlist/RangeBillListMonth.h"
#include "ui/baoxiao/BxPresenterImpl.h"
#include "ui/base/BasePage.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class BillListView;
class CupertinoSlidingSegmentedControl;
class KLRefreshButton;
class Overlay;
class QLabel;
class SlidingPages;
class ActivityIndicator;
class QVBoxLayout;

// The bills picked on one tab of the reimbursement page, in the order picked.
class SelectBillNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void toggle(const Bill &bill);
    void addAll(const QList<Bill> &bills);
    void clear();
    // Takes the bill out without notifying (it was deleted elsewhere).
    bool remove(qint64 id);
    bool contains(qint64 id) const { return m_ids.contains(id); }
    // Takes out, without notifying, every bill whose id is not among these.
    void keepOnly(const QSet<qint64> &ids);
    int length() const { return int(m_bills.size()); }
    const QList<Bill> &bills() const { return m_bills; }

signals:
    void changed();

private:
    QList<Bill> m_bills;
    QSet<qint64> m_ids; // of m_bills: a select-all over thousands of bills asks once per bill
};

// One tab of the reimbursement page: the reimbursable spends not yet reimbursed (or those
// reimbursed), with check boxes, and the bar that acts on the picked ones.
class BxSinglePage : public QWidget {
    Q_OBJECT
public:
    BxSinglePage(bool reimbursed, std::function<void(bool)> onRefreshState, QWidget *parent = nullptr);
    ~BxSinglePage() override;

    void doForceRefresh();
    void scrollToTop();

    bool reimbursed() const { return m_reimbursed; }
    SelectBillNotifier &selection() { return m_selection; }
    BxPresenterImpl &presenter() { return m_presenter; }
    QList<Bill> bills() const;
    BillListView *listView() const { return m_view; }
    QLabel *emptyLabel() const { return m_empty; }
    QWidget *bottomBar() const { return m_bar; }

    double totalOfSelection() const;
    double realMoney() const { return m_custom.value_or(totalOfSelection()); }
    std::optional<double> customMoney() const { return m_custom; }
    void setCustomMoney(std::optional<double> v);
    void setDate(std::optional<QDateTime> d);
    bool allSelected() const;

    // The actions of the bar.
    void toggle(const Bill &bill);
    void selectAll();
    void showInputMoney();
    void showDatePicker();
    void onNext();
    void onStartBaoXiao(const std::optional<Asset> &asset);
    void onCancelBaoxiao();
    // Tests: whether the account chooser is skipped.
    bool assetOpen() const { return m_assetOpen; }

    static QString refreshStampKey(bool reimbursed);

protected:
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void onRefresh(bool first, bool forced);
    void loadFromDB();
    void loadFromAPI();
    void loadMore();
    void onGetList(bool full, const std::optional<QList<Bill>> &list, bool fromServer);
    void rebuildList();
    void rebuildBar();
    void placeBar();
    // Marks a reimbursement or cancellation as under way and shows the spinner over the page.
    Overlay *beginBusy();

    bool m_reimbursed;
    std::function<void(bool)> m_onRefreshState;
    BxPresenterImpl m_presenter;
    SelectBillNotifier m_selection;
    std::unique_ptr<RangeBillListMonth> m_list;
    std::optional<double> m_custom;
    std::optional<QDateTime> m_date;
    bool m_assetOpen = false, m_timeOpen = false;
    bool m_loadingMore = false;
    bool m_busy = false; // a reimbursement or cancellation is with the server
    bool m_loaded = false;
    bool m_started = false;
    BillListView *m_view;
    QLabel *m_empty;
    QWidget *m_bar = nullptr;
    ActivityIndicator *m_moreSpinner = nullptr; // in the footer while a next page loads
    void placeMoreSpinner();
};

// The reimbursement page: two tabs, "未报销" and "已报销".
class BxManagePage : public BasePage {
    Q_OBJECT
public:
    explicit BxManagePage(int initialIndex = 0, QWidget *parent = nullptr);
    int currentIndex() const { return m_index; }
    void onPageChange(int index);
    BxSinglePage *tab(int index) const { return index == 1 ? m_done : m_notDone; }
    SlidingPages *pages() const { return m_pages; }

private:
    int m_index = 0;
    CupertinoSlidingSegmentedControl *m_switch = nullptr;
    SlidingPages *m_pages = nullptr;
    BxSinglePage *m_notDone = nullptr;
    BxSinglePage *m_done = nullptr;
    KLRefreshButton *m_refresh = nullptr;
};

namespace baoxiao_module {
// Registers the page where the home and the navigation find it ("baoxiao").
void install();
} // namespace baoxiao_module
