#pragma once
#include "bean/Book.h"
#include "ui/base/BasePage.h"

#include <QCoroTask>

class ProcessButton;

// Deletes a book for good, after the user has typed back a random code: on the server, then its
// local row; the book manager switches away from it and tells the rest of the program.
class DeleteBookPage : public BasePage {
    Q_OBJECT
public:
    explicit DeleteBookPage(const Book &book, QWidget *parent = nullptr);
    bool isLoading() const { return m_loading; }
    ProcessButton *deleteButton() const { return m_button; }
    void confirm();
    QCoro::Task<> _startDelete();

signals:
    void deleted();

private:
    Book m_book;
    bool m_loading = false;
    ProcessButton *m_button = nullptr;
};
