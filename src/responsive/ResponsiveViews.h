#pragma once
#include "responsive/Responsive.h"

#include <QPointer>
#include <QStackedLayout>
#include <QWidget>
#include <functional>

// Shows one of three views by the window's width class.
class ResponsiveView : public QWidget {
    Q_OBJECT
public:
    ResponsiveView(QWidget *mobile, QWidget *tablet, QWidget *desktop, QWidget *parent = nullptr);
    QWidget *currentView() const;

private:
    void choose();
    QStackedLayout *m_stack;
    QWidget *m_mobile, *m_tablet, *m_desktop;
};

// Two views: mobile below 500, wide from 500 up.
class ResponsiveSimple : public QWidget {
    Q_OBJECT
public:
    ResponsiveSimple(QWidget *mobile, QWidget *wide, QWidget *parent = nullptr);
    QWidget *currentView() const;

private:
    void choose();
    QStackedLayout *m_stack;
    QWidget *m_mobile, *m_wide;
};

// Blank block after the last row of a list: 64 high, or 150 on wide windows when tall.
class ResponsiveListFooter : public QWidget {
    Q_OBJECT
public:
    explicit ResponsiveListFooter(bool tall = false, QWidget *parent = nullptr);

private:
    void choose();
    bool m_tall;
};
