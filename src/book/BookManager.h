#pragma once
#include "bean/Book.h"

#include <QCoroTask>
#include <optional>

// Holds the current book: restored at start-up and after each login from the per-user key
// "key_current_bookid", the default book (-1) when the stored one is gone or not the user's.
class BookManager {
public:
    static BookManager &instance();

    std::optional<Book> currentBook;

    // Completes with the current book (absent when nobody is logged in).
    QCoro::Task<std::optional<Book>> init();
    bool switchBook(const std::optional<Book> &book, bool showToast = true);
    void _switch2Default();
    bool hideBook(qint64 bookId);
    bool deleteBook(qint64 bookId);
    bool updateCurrentBook(const Book &book);
    bool isCurrentBook(qint64 bookId) const;
    // The current book when bookId is its id, else that book's stored row (absent when none).
    // The book list stores other members' changes to the row, while the home and statistics keep
    // counting with the current book's configuration: readers of the current book's id take it
    // from here so that they count the same period.
    std::optional<Book> heldOrStored(qint64 bookId) const;

    static inline const QString kCurrentBookKey = QStringLiteral("key_current_bookid");

    void resetForTest() { currentBook.reset(); }

private:
    BookManager();
};
