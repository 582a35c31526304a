#pragma once
#include "bean/Book.h"
#include "ui/book/BookListPresenter.h"
#include "ui/widget/sheet/ListSheet.h"

#include <functional>
#include <optional>

// The book picker: the user's books of one visibility (1 shown, -1 all), the marked one chosen,
// "管理" opening the book list. Without books the local default book alone is offered. The
// server is asked when its list is a day old; a failed request keeps the rows on screen, and
// nobody logged in never asks.
class ChooseBookSheet : public AbsListSheet<Book> {
    Q_OBJECT
public:
    ChooseBookSheet(const QString &title, std::function<void(const Book &)> onChoose, qint64 visible,
                    std::optional<qint64> markedId = std::nullopt, QWidget *parent = nullptr);

    static constexpr qint64 kSheetRefreshMs = 86400000;
    static QList<Book> _filterBookList(const std::optional<QList<Book>> &list);

protected:
    QCoro::Task<QList<Book>> loadFromDB() override;
    QCoro::Task<bool> needRefresh(const QList<Book> &local) override;
    QCoro::Task<std::optional<QList<Book>>> loadFromAPI() override;
    QWidget *buildItem(const Book &book, int index) override;
    QList<ActionItem> buildActions() override;

private:
    QCoro::Task<> reloadLocal();
    std::function<void(const Book &)> m_onChoose;
    qint64 m_visible;
    std::optional<qint64> m_marked;
    BookListPresenterImpl m_presenter;
};
