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

class PlaceholderBillEditorPage : public BasePage {
    Q_OBJECT
public:
    explicit PlaceholderBillEditorPage(QWidget *parent = nullptr);
};
