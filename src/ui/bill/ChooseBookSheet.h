#pragma once
#include "bean/Book.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

// The book chooser in a bottom sheet (the book picker): the user's books (owned or joined) with the
// given visible flag, the marked one ticked (none without an id); a tap closes the sheet and hands the
// book to the callback.
namespace choose_book_sheet {

QList<Book> listBooks(const QString &userId, qint64 visible);
QWidget *show(QWidget *context, std::function<void(const Book &)> onChoose, const QString &title,
              qint64 visible, std::optional<qint64> markedId);

} // namespace choose_book_sheet
