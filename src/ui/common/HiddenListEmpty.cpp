/*
 * Builds a centred two-line placeholder whose whole surface acts as one button: the constructor
 * stacks the two labels, and a left-button release runs the stored callback if there is one.
 */
#include "ui/common/HiddenListEmpty.h"

#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

HiddenListEmpty::HiddenListEmpty(const QString &objectName, const QString &emptyText, const QString &linkText,
                                 std::function<QColor(const Theme &)> linkColor, std::function<void()> onTap)
    : m_onTap(std::move(onTap))
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    auto *col = new QVBoxLayout(this);
    col->setSpacing(12);
    // The spare height is split 1 to 2 around the labels, so 300 spare pixels leave 100 above them
    // and 200 below.
    col->addStretch(1);
    auto *empty = new StyledLabel(emptyText, [](const Theme &t) { return t.bodySmall.withSize(14); });
    empty->setAlignment(Qt::AlignCenter);
    col->addWidget(empty);
    auto *link = new StyledLabel(linkText, [linkColor = std::move(linkColor)](const Theme &t) {
        return t.bodySmall.withSize(14).withColor(linkColor(t));
    });
    // Our own text, which may underline itself.
    link->setTextFormat(Qt::AutoText);
    link->setAlignment(Qt::AlignCenter);
    col->addWidget(link);
    col->addStretch(2);
}

void HiddenListEmpty::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && m_onTap)
        m_onTap();
}
