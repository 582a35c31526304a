/*
 * Shows two flag bits as a text chip in a tappable form row and lets a dialog change them. A left
 * click released inside the row opens the dialog; its result goes to a lambda that stores changed
 * bits, rebuilds the chip and then informs the owner. The chip is derived from the stored bits and
 * exists only while they map to a text.
 */
#include "ui/cycle/BillFlagSettingWidget.h"

#include "texts/S.h"
#include "ui/billflag/BillFlagDialog.h"
#include "ui/common/Decorations.h"
#include "ui/cycle/CycleViews.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/sheet/ListSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

BillFlagSettingWidget::BillFlagSettingWidget(int bits, int billType, OnResult onResult, QWidget *parent)
    : QWidget(parent)
    , m_bits(bits)
    , m_billType(billType)
    , m_onResult(std::move(onResult))
{
    setObjectName(QStringLiteral("billFlagRow"));
    setMinimumHeight(48);
    setCursor(Qt::PointingHandCursor);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 0, 16, 0);
    m_row->addWidget(cycle_views::label(S::bill_flag_title(), [](const Theme &t) { return t.bodyMedium; }), 1);
    m_row->addWidget(new ArrowIndicator(this));
    refresh();
}

QString BillFlagSettingWidget::labelFor(int bits)
{
    // Both bits are tested first, since 3 would also pass each single-bit test below. Higher bits
    // are ignored: 5 & 3 is 1, so 5 reads like 1.
    if ((bits & 3) == 3)
        return S::bill_flag_both();
    if (bits & 1)
        return S::bill_flag_not_count();
    if (bits & 2)
        return S::bill_flag_not_budget();
    return QString();
}

QString BillFlagSettingWidget::labelText() const { return m_label ? m_label->property("text").toString() : QString(); }

void BillFlagSettingWidget::refresh()
{
    // Deleting the old chip also takes it out of the layout. The pointer is cleared because the
    // early return below leaves the row without a chip.
    delete m_label;
    m_label = nullptr;
    const QString text = labelFor(m_bits);
    if (text.isEmpty())
        return;
    m_label = new KLLabelWidget(text, true, this);
    m_label->setObjectName(QStringLiteral("billFlagLabel"));
    m_label->setProperty("text", text);
    // Before the arrow.
    m_row->insertWidget(m_row->count() - 1, m_label);
}

void BillFlagSettingWidget::openDialog()
{
    QPointer<BillFlagSettingWidget> self(this);
    base::showSheet(this, new BillFlagDialog(m_bits, m_billType, [self](bool on, int bits) {
        if (!self)
            return;
        // With the switch off the stored bits stay as they were, yet the owner still gets both
        // values.
        if (on && bits != self->m_bits) {
            self->m_bits = bits;
            self->refresh();
        }
        if (self->m_onResult)
            self->m_onResult(on, bits);
    }));
}

void BillFlagSettingWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        openDialog();
}

void BillFlagSettingWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppTheme::current().cardColor);
}
