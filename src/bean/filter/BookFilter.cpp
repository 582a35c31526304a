/*
 * Keeps the chosen books of a request and signals `changed` when the choice is altered. Books are
 * matched by id. Their order counts, because getValue writes the ids in it and getBookConfig
 * answers from the first book.
 */
#include "bean/filter/BookFilter.h"

#include <QStringList>

BookFilter::BookFilter(const std::optional<Book> &book, QObject *parent) : QObject(parent)
{
    addBook(book);
}

bool BookFilter::addBook(const std::optional<Book> &book)
{
    // LLONG_MIN stands in for a missing id, and a stored missing id equals no number, so books
    // without an id are not seen as duplicates.
    if (!book || contains(book->bookid.value_or(LLONG_MIN)))
        return false;
    books.append(*book);
    emit changed();
    return true;
}

void BookFilter::toggle(const Book &book)
{
    bool removed = false;
    for (qsizetype i = 0; i < books.size(); ++i) {
        if (books[i].bookid == book.bookid) {
            books.removeAt(i);
            removed = true;
            break;
        }
    }
    if (!removed)
        books.append(book);
    emit changed();
}

bool BookFilter::contains(qint64 bookId) const
{
    for (const Book &b : books)
        if (b.bookid == bookId)
            return true;
    return false;
}

bool BookFilter::singleSelect(const std::optional<Book> &book)
{
    if (!book || contains(book->bookid.value_or(LLONG_MIN)))
        return false;
    books = {*book};
    emit changed();
    return true;
}

void BookFilter::copy(const BookFilter &other, bool notify)
{
    books = other.books;
    if (notify)
        emit changed();
}

std::optional<BookConfig> BookFilter::getBookConfig() const
{
    if (books.isEmpty() || !books.first().config)
        return std::nullopt;
    // Only `range` is compared: with ranges A and A the first book's whole configuration is
    // returned, with A and B none.
    const std::optional<QString> range = books.first().config->range;
    for (qsizetype i = 1; i < books.size(); ++i) {
        const std::optional<QString> other = books[i].config ? books[i].config->range : std::nullopt;
        if (other != range)
            return std::nullopt;
    }
    return books.first().config;
}

std::optional<QString> BookFilter::getValue() const
{
    QStringList ids;
    for (const Book &b : books)
        ids << (b.bookid ? QString::number(*b.bookid) : QStringLiteral("null"));
    return ids.join(QLatin1Char(','));
}
