#include "ui/common/StyledLabel.h"

#include "ui/common/PlainLabel.h"
#include "ui/theme/AppTheme.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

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

ElidedLabel::ElidedLabel(const QString &text, Role role, QWidget *parent)
    : StyledLabel(text, std::move(role), parent)
{
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(QChar(0x2026)) + m.left() + m.right(),
            StyledLabel::minimumSizeHint().height()};
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

bool ElidedLabel::event(QEvent *e)
{
    // Without a tooltip of its own, the label offers its whole text when it is cut.
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (shownText() != text())
            QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), plainToolTip(text()), this);
        else
            QToolTip::hideText();
        return true;
    }
    return StyledLabel::event(e);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    style()->drawItemText(&p, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), shownText(), foregroundRole());
}
