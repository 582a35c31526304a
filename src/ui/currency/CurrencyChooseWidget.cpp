#include "ui/currency/CurrencyChooseWidget.h"

#include "core/vibrate/vibrate.h"
#include "texts/S.h"
#include "ui/common/Icons.h"
#include "ui/theme/AppTheme.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int kArrow = 16;
constexpr int kGap = 2;
constexpr int kPadding = 4;
constexpr int kHeight = 40; // a comfortable touch target beside a text field

QFont codeFont()
{
    return AppTheme::current().bodyMedium.withWeight(500).font();
}
} // namespace

CurrencyChooseWidget::CurrencyChooseWidget(const QString &code, std::function<void()> onTap, bool enabled,
                                           QWidget *parent)
    : QAbstractButton(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("currencyChoose"));
    setText(code);
    setEnabled(enabled);
    // Reached with Tab; a click leaves the focus where the dialog puts it.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(S::a11_switch_currency());
    if (enabled)
        setCursor(Qt::PointingHandCursor);
    // A disabled button gets no clicks, so neither the tick nor the callback can happen then.
    connect(this, &QAbstractButton::clicked, this, [this] {
        vibrate::vibrate_click();
        if (m_onTap)
            m_onTap();
    });
}

void CurrencyChooseWidget::setCode(const QString &code)
{
    if (code == text())
        return;
    setText(code);
    updateGeometry();
    update();
}

QSize CurrencyChooseWidget::sizeHint() const
{
    const int w = QFontMetrics(codeFont()).horizontalAdvance(text());
    return {kPadding + w + kGap + kArrow + kPadding, kHeight};
}

void CurrencyChooseWidget::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QColor c;
    if (!isEnabled())
        c = t.bodySmall.color;
    else
        c = isDown() ? t.secondary : t.textMain;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = codeFont();
    p.setFont(f);
    p.setPen(c);
    const int w = QFontMetrics(f).horizontalAdvance(text());
    // Right-aligned, so the codes of the rows line up with their arrows at the edge.
    const int arrowX = width() - kPadding - kArrow;
    const int textX = arrowX - kGap - w;
    p.drawText(QRect(textX, 0, w, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    icons::paint(p, QRectF(arrowX, (height() - kArrow) / 2.0, kArrow, kArrow), KIcon::ChevronRight, c);
}
