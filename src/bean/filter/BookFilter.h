#pragma once
#include "bean/Book.h"
#include "bean/filter/BaseFilter.h"
#include "bean/filter/BookMemberFilter.h"

#include <QObject>

// The chosen books, in order. Notifies `changed` on every change.
class BookFilter : public QObject, public BaseFilter {
    Q_OBJECT
public:
    explicit BookFilter(const std::optional<Book> &book = std::nullopt, QObject *parent = nullptr);

    QList<Book> books;

    bool addBook(const std::optional<Book> &book);
    void toggle(const Book &book);
    bool contains(qint64 bookId) const;
    bool singleSelect(const std::optional<Book> &book);
    void copy(const BookFilter &other, bool notify = true);
    // The configuration all chosen books share; absent when they differ or none is chosen.
    std::optional<BookConfig> getBookConfig() const;

    QString getKey() const override { return QStringLiteral("books"); }
    std::optional<QString> getValue() const override;

signals:
    void changed();
};
