#pragma once
#include "bean/Currency.h"
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <QList>
#include <optional>

class CurrencyListView;
class KLRefreshButton;
class KLRefreshIndicator;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// All currencies with their prices: the base currency at the top, a search, and a check box per
// currency that chooses the currencies offered when bills and accounts are entered. The list is
// painted from a model: a search or a tick changes the model, never a widget per currency.
class CurrencyManagePage : public BasePage {
    Q_OBJECT
public:
    explicit CurrencyManagePage(QWidget *parent = nullptr);

    // Loads the stored list (unless forced) and the server's when needed; reports each list.
    QCoro::Task<> startRefresh(bool force);
    // Searches the table; only the rows of the latest keyword are shown.
    QCoro::Task<> search(QString keyword);
    void onGetCurrencyList(const std::optional<QList<Currency>> &list, bool stop);
    void onSearch(const QList<Currency> &rows);

    QLineEdit *searchField() const { return m_search; }
    const QList<Currency> &shownList() const { return m_shown; }
    const QList<Currency> &fullList() const { return m_full; }
    bool isFirstLoad() const { return m_firstLoad; }
    KLRefreshButton *refreshButton() const { return m_refreshButton; }
    KLRefreshIndicator *refreshIndicator() const { return m_indicator; }
    CurrencyListView *listView() const { return m_list; }
    void _toggleSelected(const QString &symbol);

protected:
    void onStart() override;

private:
    QCoro::Task<> _startRefresh();
    void _doSearch(const QString &text);
    void showRows();

    QList<Currency> m_full, m_shown;
    bool m_firstLoad = true;
    std::optional<QString> m_lastKeyword;
    QLineEdit *m_search = nullptr;
    KLRefreshButton *m_refreshButton = nullptr;
    KLRefreshIndicator *m_indicator = nullptr;
    QScrollArea *m_scroll = nullptr;
    CurrencyListView *m_list = nullptr;
};
