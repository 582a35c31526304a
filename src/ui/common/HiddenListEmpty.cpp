#include "ui/common/HiddenListEmpty.h"

#include "ui/theme/AppTheme.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

HiddenListEmpty::HiddenListEmpty(const QString &objectName, const QString &emptyText, const QString &linkText,
                                 const QColor &linkColor, std::function<void()> onTap)
    : m_onTap(std::move(onTap))
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    const Theme &t = AppTheme::current();
    auto *col = new QVBoxLayout(this);
    col->setSpacing(12);
    col->addStretch(1);
    for (const auto &[text, color] : {std::pair{emptyText, t.hintColor}, std::pair{linkText, linkColor}}) {
        auto *l = new QLabel(text);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(pixelFont(14));
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, color);
        l->setPalette(pal);
        col->addWidget(l);
    }
    col->addStretch(2);
}

void HiddenListEmpty::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && m_onTap)
        m_onTap();
}
