#pragma once
#include <QCoroTask>
#include <QWidget>

// Shown when the user cannot unlock: the only way forward is to log out, which also clears the lock.
class LocalAuthErrorSheet : public QWidget {
    Q_OBJECT
public:
    explicit LocalAuthErrorSheet(QWidget *parent = nullptr);
    static void show(QWidget *context);

private:
    QCoro::Task<> _clearAndLogOut();
};
