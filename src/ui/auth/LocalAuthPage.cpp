#include "ui/auth/LocalAuthPage.h"

#include "ui/auth/AuthPanelBio.h"
#include "ui/auth/AuthPanelCode.h"
#include "ui/theme/AppTheme.h"

#include <QPainter>
#include <QVBoxLayout>

LocalAuthPage::LocalAuthPage(int protectType, std::function<void(bool)> onUnlock, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LocalAuthPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    if (protectType == 1)
        m_panel = new AuthPanelBio(std::move(onUnlock), this);
    else
        m_panel = new AuthPanelCode(protectType == 3, std::move(onUnlock), this);
    col->addWidget(m_panel);
}

void LocalAuthPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor c = AppTheme::current().cardColor;
    c.setAlphaF(0.9);
    p.fillRect(rect(), c);
}
