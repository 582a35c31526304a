#include "ui/common/StyledLabel.h"

#include "ui/theme/AppTheme.h"

StyledLabel::StyledLabel(const QString &text, Role role, QWidget *parent)
    : QLabel(text, parent)
    , m_role(std::move(role))
{
    // Most of these show names, remarks and downloaded texts: never read them as HTML. The few
    // that are built as markup set Qt::RichText themselves.
    setTextFormat(Qt::PlainText);
    applyStyle();
    connect(AppTheme::instance(), &AppTheme::changed, this, &StyledLabel::applyStyle);
}

void StyledLabel::setRole(Role role)
{
    m_role = std::move(role);
    applyStyle();
}

void StyledLabel::applyStyle()
{
    const TextStyle s = m_role ? m_role(AppTheme::current()) : AppTheme::current().bodyMedium;
    setFont(s.font());
    QPalette p = palette();
    p.setColor(QPalette::WindowText, s.color);
    p.setColor(QPalette::Text, s.color);
    setPalette(p);
}
