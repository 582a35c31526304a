/*
 * Builds a keypad of sixteen self-painted keys and passes each click, as a code, to
 * CalculatePanelState, which holds the amount text and calls the save and change callbacks. A
 * key's code is also its index in m_cells, and relayout derives its row and column from that
 * index. heightForWidth tells the layout the height wanted for a width, while relayout fits the
 * rows into the height really given. Holding backspace takes a separate path that replaces the
 * click.
 */
#include "ui/bill/CalculatePanel.h"

#include "core/Configs.h"
#include "responsive/Responsive.h"
#include "ui/common/Decorations.h"
#include "ui/theme/AppTheme.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPainterPath>

InputCell::InputCell(int code, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_code(code), m_label(label)
{
    setCursor(Qt::PointingHandCursor);
    // Clicking a key leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(label);
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(500);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        m_longFired = true;
        if (m_onLongPress)
            m_onLongPress();
    });
}

void InputCell::setLabelColor(const QColor &c)
{
    m_color = c;
    update();
}

void InputCell::setLabelSize(qreal px, bool bold)
{
    m_px = px;
    m_bold = bold;
    update();
}

void InputCell::setLongPress(std::function<void()> onLongPress)
{
    m_onLongPress = std::move(onLongPress);
}

void InputCell::mousePressEvent(QMouseEvent *e)
{
    // Clears the mark of an earlier hold; left set, it would swallow the release of this press.
    m_longFired = false;
    if (m_onLongPress && isEnabled())
        m_longPress.start();
    QAbstractButton::mousePressEvent(e);
}

void InputCell::mouseReleaseEvent(QMouseEvent *e)
{
    // A release before the 500 ms are up stops the timer and goes on as an ordinary click.
    m_longPress.stop();
    // Skipping the base handler means clicked() is not emitted, so one press acts either as a hold
    // or as a tap. The base handler would also have raised the button, hence the setDown call.
    if (m_longFired) {
        setDown(false);  // the long press replaced the tap
        e->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(e);
}

void InputCell::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor bg = t.cardColor;
    if (isDown())
        bg = bg.darker(108);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(clip, bg);
    const QColor c = isEnabled() ? (m_color.isValid() ? m_color : t.textMain) : t.hintColor;
    const QPointF mid = QRectF(rect()).center();
    const qreal icon = m_px;  // icon cells: the label size is the icon size
    // The backspace, minus and plus keys are drawn as shapes; their labels serve only as
    // accessible names.
    if (m_code == CalculatePanelState::kBackspace) {
        QPainterPath path;
        const qreal w = icon, h = icon * 0.7;
        const QRectF box(mid.x() - w / 2, mid.y() - h / 2, w, h);
        // The outline starts at the left tip and goes round by the shoulders at 30% of the width.
        // At size 24 the box is 24 x 16.8 with shoulders 7.2 from the left, and the cross sits at
        // 62%, in the rectangular part.
        path.moveTo(box.left(), box.center().y());
        path.lineTo(box.left() + w * 0.3, box.top());
        path.lineTo(box.right(), box.top());
        path.lineTo(box.right(), box.bottom());
        path.lineTo(box.left() + w * 0.3, box.bottom());
        path.closeSubpath();
        p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
        const QPointF x(box.left() + w * 0.62, box.center().y());
        const qreal d = h * 0.22;
        p.drawLine(x + QPointF(-d, -d), x + QPointF(d, d));
        p.drawLine(x + QPointF(-d, d), x + QPointF(d, -d));
        return;
    }
    if (m_code == CalculatePanelState::kMinus || m_code == CalculatePanelState::kPlus) {
        const qreal r = icon / 2;
        p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawRoundedRect(QRectF(mid.x() - r, mid.y() - r, 2 * r, 2 * r), r * 0.45, r * 0.45);
        p.drawLine(QPointF(mid.x() - r * 0.5, mid.y()), QPointF(mid.x() + r * 0.5, mid.y()));
        if (m_code == CalculatePanelState::kPlus)
            p.drawLine(QPointF(mid.x(), mid.y() - r * 0.5), QPointF(mid.x(), mid.y() + r * 0.5));
        return;
    }
    QFont f = font();
    // QFont rejects a pixel size of zero or less, so a tiny label size is raised to 1.
    f.setPixelSize(qMax(1, qRound(m_px)));
    f.setBold(m_bold);
    p.setFont(f);
    p.setPen(c);
    p.drawText(rect(), Qt::AlignCenter, m_label);
}

CalculatePanel::CalculatePanel(CalculatePanelState::SaveCallback onSave,
                               CalculatePanelState::ValueChanged onValueChanged, bool canSaveAgain, double initValue,
                               QWidget *parent)
    : QWidget(parent)
{
    m_state = std::make_unique<CalculatePanelState>(std::move(onSave), std::move(onValueChanged), initValue);
    // The state keeps this flag itself because a code from onKeyboardInput reaches it without
    // going through the cell, where being disabled only stops clicks.
    m_state->setCanSaveAgain(canSaveAgain);
    const qreal scale = Configs::isIpad ? 1.4 : 1.0;
    // The cells must be appended in code order, since cell() and relayout index the list by code.
    // Code 5, for example, is the digit 5 - 1 + 1 = 5 and sits in row 1, column 1, both counted
    // from 0.
    for (int code = 0; code < 16; ++code) {
        QString label;
        if (CalculatePanelState::isDigitCode(code))
            label = QString::number(CalculatePanelState::digitOf(code));
        else if (code == CalculatePanelState::kSeparator)
            label = KLMoneyFormatter::decimalSeparator().isEmpty() ? QStringLiteral(".")
                                                                   : KLMoneyFormatter::decimalSeparator();
        else if (code == CalculatePanelState::kSaveAgain)
            label = QStringLiteral("再记");
        else if (code == CalculatePanelState::kSave)
            label = QStringLiteral("保存");
        else if (code == CalculatePanelState::kBackspace)
            label = QStringLiteral("删除");
        else
            label = code == CalculatePanelState::kPlus ? QStringLiteral("+") : QStringLiteral("-");
        auto *cell = new InputCell(code, label, this);
        if (code == CalculatePanelState::kSaveAgain || code == CalculatePanelState::kSave)
            cell->setLabelSize(16 * scale, code == CalculatePanelState::kSave);
        else if (code == CalculatePanelState::kBackspace || code == CalculatePanelState::kMinus
                 || code == CalculatePanelState::kPlus)
            cell->setLabelSize(24 * scale, false);
        else
            cell->setLabelSize(18 * scale, false);
        if (code == CalculatePanelState::kSaveAgain)
            cell->setEnabled(canSaveAgain);
        if (code == CalculatePanelState::kBackspace)
            cell->setLongPress([this] { m_state->onLongPressDelete(); });  // no haptics on desktops
        connect(cell, &QAbstractButton::clicked, this, [this, code] { m_state->onCellTap(code); });
        m_cells.append(cell);
    }
    setBillType(0);
}

void CalculatePanel::setBillType(int type)
{
    // cell() gives null for a code outside the list.
    if (InputCell *save = cell(CalculatePanelState::kSave))
        save->setLabelColor(base::getBillColor(type));
}

int CalculatePanel::getButtonMargin(const QWidget *context)
{
    const QSizeF s = Responsive::windowSize(context);
    if (Responsive::isMobile(s))
        return 6;
    if (Responsive::isDesktop(s) || !Responsive::isLandscape(s))
        return 12;
    return 8;
}

// The ratio is width over height, so a larger value makes flatter keys.
double CalculatePanel::getButtonRatio(const QWidget *context)
{
    const QSizeF s = Responsive::windowSize(context);
    const bool landscape = Responsive::isLandscape(s);
    if (Responsive::isMobile(s))
        return landscape ? 5 : 2;
    if (Responsive::isTablet(s))
        return landscape ? 4 : 2.5;
    return landscape ? 5 : 3;
}

void CalculatePanel::setCellRatio(std::optional<double> ratio)
{
    if (m_cellRatio == ratio)
        return;
    m_cellRatio = ratio;
    relayout();
    updateGeometry();
}

double CalculatePanel::cellRatio() const
{
    // An unset, zero or negative ratio falls back to the window's, which also keeps a zero out of
    // the divisions that use it.
    return m_cellRatio && *m_cellRatio > 0 ? *m_cellRatio : getButtonRatio(this);
}

int CalculatePanel::heightForWidth(int w) const
{
    const int m = getButtonMargin(this);
    // There are five gaps across, the outer edges included, but only four down: the top row starts
    // at 0 and each row has a gap below it. At width 400, margin 12 and ratio 2.5 a cell is 85 x
    // 34 and the height is 4 * 34 + 48 = 184.
    const double cellW = (w - 5.0 * m) / 4.0;
    const int cellH = qMax(24, int(cellW / cellRatio()));
    return 4 * cellH + 4 * m;
}

QSize CalculatePanel::sizeHint() const
{
    const int w = width() > 0 ? width() : 400;
    return {w, heightForWidth(w)};
}

QSize CalculatePanel::minimumSizeHint() const
{
    const int m = getButtonMargin(this);
    // Allows for square keys of the least height: with a margin of 12 that is 188 x 176.
    return {4 * kLeastCellHeight + 5 * m, 4 * kLeastCellHeight + 4 * m};
}

void CalculatePanel::resizeEvent(QResizeEvent *e)
{
    relayout();
    // The wanted height follows the width.
    if (e->oldSize().width() != width())
        updateGeometry();
}

void CalculatePanel::showEvent(QShowEvent *)
{
    // Margin and ratio come from the window, so they are read again on showing even if the panel's
    // own size has not changed.
    relayout();
}

void CalculatePanel::relayout()
{
    const int m = getButtonMargin(this);
    const double cellW = (width() - 5.0 * m) / 4.0;
    // The rows take the ratio's height where the keypad has it, and share the height it was
    // given where the window is too short for that.
    const int wanted = qMax(24, int(cellW / cellRatio()));
    // With a height of 160 and a margin of 12 each row has (160 - 48) / 4 = 28, which beats a
    // wanted 34. Height beyond the wanted rows stays empty at the bottom.
    const int room = (height() - 4 * m) / 4;
    const int cellH = qMax(1, qMin(wanted, room));
    for (int i = 0; i < m_cells.size(); ++i) {
        const int row = i / 4, col = i % 4;
        // Each x is worked out from the fractional cell width and only then truncated, so rounding
        // does not add up across the columns.
        m_cells[i]->setGeometry(int(m + col * (cellW + m)), row * (cellH + m), int(cellW), cellH);
    }
}
