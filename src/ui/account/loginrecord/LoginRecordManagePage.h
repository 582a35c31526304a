#pragma once
#include "bean/LoginRecord.h"
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <optional>

class QScrollArea;
class QVBoxLayout;

// The devices logged in to the account: the current one marked, any other removable.
class LoginRecordManagePage : public BasePage {
    Q_OBJECT
public:
    explicit LoginRecordManagePage(QWidget *parent = nullptr);
    const std::optional<QList<LoginRecord>> &records() const { return m_records; }

protected:
    void onStart() override;

private:
    QCoro::Task<> _refresh();
    QCoro::Task<> _doDelete(LoginRecord record);
    void confirmDelete(const LoginRecord &record);
    void _showTips();
    void redraw();
    std::optional<QList<LoginRecord>> m_records;
    QScrollArea *m_scroll;
};

// One device: its name and login time, and a button to end its login (disabled for this device).
class LoginRecordItemWidget : public QWidget {
    Q_OBJECT
public:
    LoginRecordItemWidget(const LoginRecord &record, std::function<void()> onDelete, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
