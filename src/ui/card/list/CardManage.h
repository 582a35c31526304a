#pragma once
#include "ui/base/BasePage.h"
#include "ui/card/list/CardManagePresenterImpl.h"

#include <QPointer>
#include <memory>

class KLAppBar;
class KLRefreshButton;
class ProcessButton;
class QScrollArea;
class QVBoxLayout;
class QStackedLayout;
class CardListView;

// The card notebook: the user's card numbers by type, copied, edited, deleted and put in order.
class CardManage : public BasePage, public CardManageView {
    Q_OBJECT
public:
    explicit CardManage(QWidget *parent = nullptr);
    ~CardManage() override;

    void onGetList(bool fromServer) override;
    void onDelete() override;
    bool isEmptyList() const override;

    CardManagePresenterImpl *presenter() const { return m_presenter.get(); }
    bool isLoaded() const { return m_loaded; }
    bool orderChanged() const { return m_orderChanged; }
    bool sortMode() const { return m_sortMode; }
    void setSortMode(bool on);
    CardListView *listView() const { return m_listView; }
    ProcessButton *saveOrderButton() const { return m_saveButton; }
    // The type chips as shown ("全部(3)", "信用卡(2)", ...).
    QStringList chipTexts() const;

    void _onSortChanged(int oldIndex, int newIndex);
    void _saveOrders();
    void onShare(const Card &card, bool numberOnly);
    void showOptionSheet(const Card &card);
    void _showDeleteConfirmDialog(const Card &card);
    void chooseType(qint64 type);
    void addCard();
    void editCard(const Card &card);

signals:
    void listDelivered(bool fromServer);
    void ordersSaved(bool ok);

protected:
    page_events::EventMap initEventBus() override;
    void onStart() override;

private:
    void rebuild();
    void _gotoUserGuide();
    void _showSortGuide();

    std::shared_ptr<CardManagePresenterImpl> m_presenter;
    bool m_loaded = false;
    bool m_saving = false;
    bool m_orderChanged = false;
    bool m_sortMode = false;
    bool m_guideScheduled = false;
    QPointer<KLRefreshButton> m_refresh;
    QVBoxLayout *m_col = nullptr;
    QWidget *m_content = nullptr;
    CardListView *m_listView = nullptr;
    ProcessButton *m_saveButton = nullptr;
};

// The painted list of cards. Rows can be dragged by their handle while dragging is on; a tap on
// a row reports it.
class CardListView : public QWidget {
    Q_OBJECT
public:
    explicit CardListView(QWidget *parent = nullptr);
    void setCards(const QList<Card> &cards, bool reorderable, bool handles);
    const QList<Card> &cards() const { return m_cards; }
    QRect rowRect(int i) const;
    QSize sizeHint() const override;

signals:
    void cardTapped(int index);
    // The card moved from oldIndex to the slot before newIndex (counted with it still in place).
    void reordered(int oldIndex, int newIndex);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    int indexAt(const QPoint &p) const;
    int dropIndex() const;

    QList<Card> m_cards;
    bool m_reorderable = false;
    bool m_handles = false;
    int m_pressed = -1;
    int m_dragging = -1;
    QPoint m_pressPos;
    int m_dragY = 0;
};
