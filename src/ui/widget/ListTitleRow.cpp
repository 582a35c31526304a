/*
 * Lays out a title that takes the spare width and a trailing part at the end, either a given
 * widget or a text label. The tap callback switches interaction on: without it the row has no hand
 * cursor and no hover tint. Enter and leave flip the hover flag and repaint, paintEvent turns the
 * flag into the tint, and a left release inside the row runs the callback.
 */
#include "ui/widget/ListTitleRow.h"

#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

ListTitleRow::ListTitleRow(const QString &title, const std::optional<QString> &trailing, const Args &args, QWidget *parent)
    : QWidget(parent)
    , m_onTap(args.onTap)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    // The themes' list-row padding: 16 left and right.
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(16);
    m_title = new StyledLabel(title, roles::bodyMedium, this);
    m_title->setObjectName(QStringLiteral("listTitle"));
    row->addWidget(m_title, 1);
    if (args.trailingWidget) {
        // Adding it to the layout makes it a child of the row; the QPointer turns null if it is
        // deleted before the row.
        m_trailingWidget = args.trailingWidget;
        row->addWidget(args.trailingWidget, 0, Qt::AlignVCenter);
    } else {
        const std::optional<TextStyle> style = args.trailingStyle;
        // The style is captured by value, so the role holds no reference to the constructor's
        // arguments.
        m_trailingText = new StyledLabel(trailing.value_or(QString()), [style](const Theme &t) {
            if (style)
                return *style;
            TextStyle plain;
            plain.size = 14;
            plain.color = t.textMain;
            plain.family = t.fontFamily;
            return plain;
        }, this);
        m_trailingText->setObjectName(QStringLiteral("listTrailing"));
        m_trailingText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_trailingText->setTextInteractionFlags(Qt::NoTextInteraction);
        row->addWidget(m_trailingText, 0, Qt::AlignVCenter);
    }
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }
}

QSize ListTitleRow::sizeHint() const
{
    // One-line list rows are 56 high.
    return {QWidget::sizeHint().width(), qMax(56, QWidget::sizeHint().height())};
}

void ListTitleRow::paintEvent(QPaintEvent *)
{
    if (!m_hover || !m_onTap)
        return;
    QPainter p(this);
    QColor ink = AppTheme::current().textMain;
    ink.setAlphaF(0.04);
    p.fillRect(rect(), ink);
}

void ListTitleRow::mouseReleaseEvent(QMouseEvent *e)
{
    // The position check lets the user call off a press by dragging out before releasing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
        m_onTap();
}

void ListTitleRow::enterEvent(QEnterEvent *)
{
    m_hover = true;
    update();
}

void ListTitleRow::leaveEvent(QEvent *)
{
    m_hover = false;
    update();
}
