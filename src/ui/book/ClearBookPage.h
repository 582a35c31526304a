#pragma once
#include "bean/Book.h"
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <functional>
#include <QDate>
#include <optional>

class OptionItem;
class ProcessButton;
class QLabel;

// Deletes every bill of one book within a range of days, on the server and locally, once the
// user has typed back a random code. The book itself, its categories and budgets stay.
class ClearBookPage : public BasePage {
    Q_OBJECT
public:
    explicit ClearBookPage(const std::optional<Book> &book = std::nullopt, QWidget *parent = nullptr);

    const std::optional<Book> &chosenBook() const { return m_book; }
    std::optional<QDate> startDate() const { return m_start; }
    std::optional<QDate> endDate() const { return m_end; }
    bool isClearing() const { return m_clearing; }
    ProcessButton *clearButton() const { return m_button; }
    QString bookText() const;

    void _chooseBook();
    void _showDatePicker(bool start);
    // A picked day: false (with a toast) when it would put the end before the start.
    bool pickDate(bool start, const QDate &day);
    void chooseBook(const Book &book);
    void _showConfirmDialog();
    QCoro::Task<> _startClear();

signals:
    void cleared();

private:
    void updateRows();
    std::optional<Book> m_book;
    std::optional<QDate> m_start, m_end;
    bool m_clearing = false;
    QLabel *m_bookValue = nullptr;
    QLabel *m_startValue = nullptr;
    QLabel *m_endValue = nullptr;
    ProcessButton *m_button = nullptr;
};

class QVBoxLayout;
class ProcessButton;
namespace book_pages {
// The end of the clear and delete pages: a hint-coloured warning, then the red action button
// that runs onPressed; the column closes with a stretch.
ProcessButton *addDangerFooter(QVBoxLayout *column, const QString &warning, const QString &buttonText,
                               const QString &objectName, std::function<void()> onPressed);
} // namespace book_pages
