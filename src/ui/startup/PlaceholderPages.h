#pragma once
#include "ui/base/BasePage.h"

// Stand-ins for screens that are built later: the root screen runs with them.
class PlaceholderHomePage : public BasePage {
    Q_OBJECT
public:
    explicit PlaceholderHomePage(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QWidget *m_fab = nullptr;
};

// Lock types without a lock screen show an empty page (nothing to bypass).
class PlaceholderLockPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderLockPage(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

class PlaceholderBillEditorPage : public BasePage {
    Q_OBJECT
public:
    explicit PlaceholderBillEditorPage(QWidget *parent = nullptr);
};
