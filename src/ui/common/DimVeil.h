#pragma once
#include <QWidget>
#include <functional>
#include <utility>

// The dimming layer (20 % black) under an open panel, hidden until shown; a click on it runs onTap
// (the pages close the panel).
class DimVeil : public QWidget {
public:
    DimVeil(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap))
    {
        setAttribute(Qt::WA_StyledBackground, true);
        setStyleSheet(QStringLiteral("background:rgba(0,0,0,51);"));
        hide();
    }

protected:
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};
