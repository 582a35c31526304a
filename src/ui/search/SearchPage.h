#pragma once
#include "core/search/SearchPresenter.h"
#include "ui/common/billrow/BillListModel.h"
#include "ui/base/BasePage.h"

#include <QAbstractButton>

class BillListView;
class KLAppBar;
class KLRefreshIndicator;
class DateFilterPanel;
class MoreFilterPanel;
class OpacityFade;
class QLabel;
class QLineEdit;

// A panel button of the search page: its label and an arrow, in the accent colour while its
// panel is open or its filter narrows the results.
class SearchFilterButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SearchFilterButton(QWidget *parent = nullptr);
    void setState(const QString &label, bool open, bool active);
    QSize sizeHint() const override { return {160, 44}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_open = false;
    bool m_active = false;
};

// Finds bills by a word of their remark, their category or their amount, within a period, a
// money range, one type and one book: local results on every keystroke, then the server's
// pages for a logged-in user.
class SearchPage : public BasePage {
    Q_OBJECT
public:
    explicit SearchPage(QWidget *parent = nullptr);

    SearchPresenterImpl &presenter() { return m_presenter; }
    QLineEdit *input() const { return m_input; }
    BillListView *listView() const { return m_list; }
    // The spinner over the results: pulling them down, or the server offer, asks the server.
    KLRefreshIndicator *refreshIndicator() const { return m_indicator; }
    QLabel *serverOffer() const { return m_offer; }
    QWidget *clearIcon() const { return m_clear; }
    // The load-more row is there (server results with more to come).
    bool hasLoadMoreRow() const;
    void toggleDatePanel();
    void toggleMorePanel();
    DateFilterPanel *datePanel() const { return m_datePanel; }
    MoreFilterPanel *morePanel() const { return m_morePanel; }
    void searchServer();
    KLAppBar *appBar() const { return m_bar; }
    // The list shows the results a page of rows at a time, more as it is scrolled to its end: a
    // short keyword on a large ledger matches tens of thousands of bills.
    static constexpr int kRowPage = 200;
    // The rows of the results: the summary, the first `shownBills` bills, and the load-more row.
    static QList<BillListRow> rowsFor(const SearchPresenterImpl &presenter, int shownBills, bool loadMoreRow);
    int shownBills() const { return m_shownBills; }
    // The list reached its end: more of the results, or the server's next page.
    void showMore();

protected:
    page_events::EventMap initEventBus() override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    // The bar's title is centred except on phone windows; the window is known once the page is
    // shown, and may change class on a resize.
    void placeAppBar();
    void render();
    void animatePanels();
    void onRowClicked(int row, QPoint pos);
    SearchPresenterImpl m_presenter;
    KLAppBar *m_bar = nullptr;
    int m_shownBills = kRowPage;
    const void *m_shownList = nullptr;  // the results the shown rows belong to
    bool m_barCentred = false;
    QLineEdit *m_input;
    QLabel *m_offer;
    QWidget *m_clear;
    OpacityFade *m_clearFade;
    OpacityFade *m_offerFade;
    SearchFilterButton *m_dateButton;
    SearchFilterButton *m_moreButton;
    BillListView *m_list;
    KLRefreshIndicator *m_indicator;
    QWidget *m_body;
    QWidget *m_veil;
    DateFilterPanel *m_datePanel;
    MoreFilterPanel *m_morePanel;
    bool m_dateOpen = false;
    bool m_moreOpen = false;
};
