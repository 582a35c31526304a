#pragma once
#include "bean/Book.h"
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <optional>

class OptionEditItem;
class ProcessButton;
class QLineEdit;
class QVBoxLayout;

// Joins another user's book with an invitation code: the code shows the book first, a second
// button joins it. The joined book is stored; it does not become the current book.
class JoinBookPage : public BasePage {
    Q_OBJECT
public:
    explicit JoinBookPage(QWidget *parent = nullptr);

    QLineEdit *codeField() const;
    const std::optional<Book> &previewed() const { return m_book; }
    bool isLoading() const { return m_loading; }
    bool isJoining() const { return m_joining; }
    ProcessButton *confirmButton() const { return m_confirm; }
    ProcessButton *joinButton() const { return m_join; }

    void _startGetBookInfo();
    QCoro::Task<> _lookup(QString code);
    void _startJoin();
    QCoro::Task<> _join();
    void _showInviteCodeGuideSheet();

signals:
    void lookedUp();
    void joined();

private:
    void rebuild();
    bool m_loading = false;
    bool m_joining = false;
    std::optional<Book> m_book;
    QString m_code;
    QVBoxLayout *m_col = nullptr;
    QWidget *m_body = nullptr;
    OptionEditItem *m_field = nullptr;
    ProcessButton *m_confirm = nullptr;
    ProcessButton *m_join = nullptr;
};
