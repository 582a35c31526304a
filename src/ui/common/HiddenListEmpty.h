#pragma once
#include "ui/theme/Theme.h"

#include <QColor>
#include <QWidget>
#include <functional>

// The empty state of a list of hidden items: a line saying there are none and a link under it;
// a tap anywhere on it runs onTap (the pages open their guide). The link's colour is read from the
// theme, again when it changes.
class HiddenListEmpty : public QWidget {
public:
    HiddenListEmpty(const QString &objectName, const QString &emptyText, const QString &linkText,
                    std::function<QColor(const Theme &)> linkColor, std::function<void()> onTap);

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    std::function<void()> m_onTap;
};
