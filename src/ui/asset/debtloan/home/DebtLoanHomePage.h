#pragma once
#include "currency/AssetStat.h"
#include "ui/asset/debtloan/DebtLoanPresenters.h"
#include "ui/base/BasePage.h"

#include <QPointer>
#include <functional>

class KLAppBar;
class QPainter;
struct Theme;
class KLRefreshButton;
class QScrollArea;
class QVBoxLayout;

// The summary card of the open debts (or loans): what is left, how many, the principal, and a
// ring of the share already settled.
class DebtLoanHeaderWidget : public QWidget {
    Q_OBJECT
public:
    DebtLoanHeaderWidget(qint64 stype, const AssetStat &stat, QWidget *parent = nullptr);
    double _getTotalValue() const;
    double _getLeftValue() const;
    double settledShare() const;
    QString summaryText() const;
    QString leftText() const;
    QSize sizeHint() const override { return {360, 104}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qint64 m_stype;
    AssetStat m_stat;
};

// One debt or loan: name, start date, not-counted label, what is left. A tap opens its page; a
// right click uncovers the sort action when the row has one.
class DebtLoanItemWidget : public QWidget {
    Q_OBJECT
public:
    DebtLoanItemWidget(const Asset &asset, std::function<void(const Asset &)> onSort, bool compact = false,
                       QWidget *parent = nullptr);
    const Asset &asset() const { return m_asset; }
    QString moneyText() const { return amountText(m_asset); }
    static QString amountText(const Asset &asset);
    bool showsSortAction() const { return m_open; }
    QRect sortActionRect() const;
    QSize sizeHint() const override { return {360, rowHeight(m_compact)}; }
    static int rowHeight(bool compact) { return compact ? 68 : 74; }
    // The row's card as drawn in a rectangle of that height (lists that paint their rows).
    static void paintRow(QPainter &p, const QRect &rect, const Asset &asset, bool compact, const Theme &t);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    Asset m_asset;
    std::function<void(const Asset &)> m_onSort;
    bool m_compact;
    bool m_open = false;
};

// The debts (51) or loans (52) of the user, open (status 0) or finished (1).
class DebtLoanHomePage : public BasePage, public DebtLoanHomeView {
    Q_OBJECT
public:
    DebtLoanHomePage(qint64 stype, qint64 status, QWidget *parent = nullptr);

    void onGetList(const QList<Asset> &list) override;
    bool _isDebt() const { return m_stype == 51; }
    bool _isFinishedList() const { return m_status == 1; }
    QString _getTitle() const;
    const AssetStat &stat() const { return m_stat; }
    QList<DebtLoanItemWidget *> rows() const;
    DebtLoanHeaderWidget *header() const;
    void _autoRefresh();
    void _refreshByUser();

signals:
    void loaded();

protected:
    page_events::EventMap initEventBus() override;
    void onStart() override;

private:
    QCoro::Task<> _doRefresh();
    void _updateList(const QList<Asset> &list);
    void buildContentList();
    void _onBroadcast(const QVariant &arg);

    qint64 m_stype;
    qint64 m_status;
    bool m_force = false;
    AssetStat m_stat;
    DebtLoanHomePresenterImpl m_presenter;
    KLAppBar *m_bar = nullptr;
    QPointer<KLRefreshButton> m_refresh;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
};
