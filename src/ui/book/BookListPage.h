#pragma once
#include "bean/Book.h"
#include "ui/base/BasePage.h"
#include "ui/book/BookListPresenter.h"
#include "ui/widget/RefreshControls.h"

#include <QCoroTask>
#include <QPointer>

class BookGrid;
class QScrollArea;
class QStackedLayout;
class QLabel;

// The user's books as a grid of covers: a tap switches the current book, the corner button opens
// the book's settings; the add action creates, copies or joins a book. Visibility 0 is the page of
// hidden books.
class BookListPage : public BasePage, public BookListView {
    Q_OBJECT
public:
    explicit BookListPage(qint64 visible = 1, QWidget *parent = nullptr);

    void onGetList(const QList<Book> &list, bool isFinal) override;
    QCoro::Task<> _refresh(bool force);

    qint64 visible() const { return m_visible; }
    const QList<Book> &rows() const { return m_rows; }
    bool isLoaded() const { return m_loaded; }
    BookGrid *grid() const { return m_grid; }
    KLRefreshButton *refreshButton() const { return m_refreshButton; }
    int columnCount() const;
    double cellRatio() const;

    void showAddOptions();
    void _chooseBookToCopy();
    QCoro::Task<> _startCopyBook(Book book);
    void openGuide();

    static QString guideUrl();
    static QString optionIconUrl(const QString &file);

signals:
    void delivered();

protected:
    page_events::EventMap initEventBus() override;
    void onStart() override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void buildBars();
    void rebuild();
    qint64 m_visible;
    QList<Book> m_rows;
    bool m_loaded = false;
    BookListPresenterImpl m_presenter;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    BookGrid *m_grid = nullptr;
    QWidget *m_emptyHidden = nullptr;
    QPointer<KLRefreshButton> m_refreshButton;
    int m_lastColumns = -1;
    double m_lastRatio = 0;
};
