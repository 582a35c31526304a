/*
 * Draws a budget as a ring and as a category row with that ring in it, and stores whether the home
 * page shows its budget entry. The ring's text, share and overspent state come from
 * budget_figures::ring, both for its accessors and for painting, so the two agree. A row reads its
 * budget once when built, so a changed limit needs a new row; its buttons and clicks only call the
 * callbacks it was given. The entry switch writes the stored setting and then updates the
 * provider.
 */
#include "ui/budget/BudgetWidgets.h"

#include "core/budget/BudgetFigures.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "texts/S.h"
#include "ui/category/CategoryItem.h"
#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomeState.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "utils/date_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

BudgetCircleProgressWidget::BudgetCircleProgressWidget(double used, double total, int size, int lineWidth,
                                                       const QString &leftText, const QString &leftOverflowText,
                                                       QWidget *parent)
    : QWidget(parent)
    , m_used(used)
    , m_total(total)
    , m_size(size)
    , m_line(lineWidth)
    , m_left(leftText)
    , m_overflow(leftOverflowText)
{
    setObjectName(QStringLiteral("budgetRing"));
    setFixedSize(size, size);
    // The figures are painted, not held in labels, so a screen reader gets them from this name.
    setAccessibleName(label() + QLatin1Char(' ') + amount());
}

QString BudgetCircleProgressWidget::label() const { return budget_figures::ring(m_used, m_total, m_left, m_overflow).label; }
QString BudgetCircleProgressWidget::amount() const { return budget_figures::ring(m_used, m_total, m_left, m_overflow).amount; }
double BudgetCircleProgressWidget::share() const { return budget_figures::ring(m_used, m_total).share; }
bool BudgetCircleProgressWidget::isOver() const { return budget_figures::ring(m_used, m_total).over; }

void BudgetCircleProgressWidget::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    const budget_figures::Ring r = budget_figures::ring(m_used, m_total, m_left, m_overflow);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal inset = m_line / 2.0 + 1;
    const QRectF box(inset, inset, m_size - 2 * inset, m_size - 2 * inset);
    QColor track = t.hintColor;
    track.setAlphaF(0.15f);
    p.setPen(QPen(track, m_line * 0.55));
    p.drawEllipse(box);
    // Overspending draws a full circle; any other share is kept between 0 and 1.
    const double progress = r.over ? 1.0 : std::clamp(r.share, 0.0, 1.0);
    // Skipped at 0, where the round pen cap would still leave a dot.
    if (progress > 0) {
        p.setPen(QPen(base::getBillColor(r.over ? 0 : 1), m_line, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, from three o'clock and anticlockwise. The
        // start of 90 * 16 is therefore the top, and the minus sign runs the arc clockwise: a
        // share of 0.25 spans -1440, a quarter turn.
        p.drawArc(box, 90 * 16, -int(progress * 360 * 16));
    }
    QFont f = font();
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(t.hintColor);
    const QRectF inner = box.adjusted(m_line, m_line, -m_line, -m_line);
    p.drawText(QRectF(inner.left(), inner.center().y() - 13, inner.width(), 13), Qt::AlignHCenter | Qt::AlignBottom, r.label);
    p.drawText(QRectF(inner.left(), inner.center().y(), inner.width(), 13), Qt::AlignHCenter | Qt::AlignTop,
               QFontMetrics(f).elidedText(r.amount, Qt::ElideRight, int(inner.width())));
}

// A missing limit reads as 0. The count is added from 1 upwards, so a count of 0 shows the limit
// alone.
QString BudgetCategoryWidget::limitText(const UserBudget &b)
{
    QString text = S::budget_total_prefix() + QLatin1Char(':') + date_utils::formatMoney(b.money.value_or(0));
    if (b.count >= 1)
        text += QStringLiteral(" | ") + QString::number(b.count) + S::budget_count_suffix();
    return text;
}

BudgetCategoryWidget::BudgetCategoryWidget(
    const std::shared_ptr<UserBudget> &budget, bool editable, bool last,
    std::function<void(const std::shared_ptr<UserBudget> &)> onDelete,
    std::function<void(const std::shared_ptr<UserBudget> &, const Category &, double)> onEdit,
    std::function<void(const std::shared_ptr<UserBudget> &)> onClick, QWidget *parent)
    : QWidget(parent)
    , m_budget(budget)
    , m_editable(editable)
    , m_onClick(std::move(onClick))
{
    setObjectName(QStringLiteral("budgetCategoryRow"));
    const Theme &t = AppTheme::current();
    // A copy, in which a missing category or an empty name becomes "-". The name is dereferenced
    // below, so it must hold a value by then.
    Category category = budget->category.value_or(Category(QStringLiteral("-")));
    if (!category.name || category.name->isEmpty())
        category.name = QStringLiteral("-");
    auto *box = new CardBox(this);
    // Only the last row rounds its lower corners, so that the rows read as one card.
    box->setCorners(last ? base::CornerRadii{0, 0, 12, 12} : base::CornerRadii{0, 0, 0, 0});
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto *icon = new CategoryIconView(category.name, category.icon, category_item::getCategoryIconSize(),
                                      true, false, box);
    icon->setObjectName(QStringLiteral("budgetCategoryIcon"));
    row->addWidget(icon);
    auto *col = new QVBoxLayout;
    // Styled labels show the name as plain text and keep their colours through theme changes.
    auto *name = new StyledLabel(*category.name, roles::bodyMedium, box);
    name->setObjectName(QStringLiteral("budgetCategoryName"));
    auto *limit = new StyledLabel(limitText(*budget), roles::hint, box);
    limit->setObjectName(QStringLiteral("budgetCategoryLimit"));
    // A long limit wraps rather than pushing the row past a phone's width.
    limit->setWordWrap(true);
    col->addWidget(name);
    col->addWidget(limit);
    row->addLayout(col, 1);
    if (editable) {
        auto *edit = new KitButton(S::common_edit(), KitButton::Kind::Text, box);
        edit->setObjectName(QStringLiteral("budgetEditButton"));
        edit->setTextColor(QColor(0xFF, 0x91, 0x38));
        // The callback and category are captured by copy because the constructor's parameters are
        // gone by the time of a click. The limit is read from the shared budget at that moment.
        connect(edit, &QAbstractButton::clicked, this, [this, onEdit, category] {
            if (onEdit)
                onEdit(m_budget, category, m_budget->money.value_or(0));
        });
        auto *del = new KitButton(S::common_delete(), KitButton::Kind::Text, box);
        del->setObjectName(QStringLiteral("budgetDeleteButton"));
        del->setTextColor(t.errorColor);
        connect(del, &QAbstractButton::clicked, this, [this, onDelete] {
            if (onDelete)
                onDelete(m_budget);
        });
        // The two actions as one tight pair, so that the name and limit keep their room.
        for (KitButton *b : {edit, del}) {
            b->setTextPixelSize(14);
            b->setPaddings(6, 6);
        }
        auto *actions = new QHBoxLayout;
        actions->setSpacing(0);
        actions->addWidget(edit);
        actions->addWidget(del);
        row->addLayout(actions);
    }
    row->addWidget(new BudgetCircleProgressWidget(budget->used, budget->money.value_or(0), 60, 4, QString(), QString(), box));
    if (editable)
        setCursor(Qt::PointingHandCursor);
}

// Acts on release inside the row, so moving off it before letting go cancels the click. Edit and
// delete take their own left clicks, which therefore do not open the row as well.
void BudgetCategoryWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_editable && e->button() == Qt::LeftButton && rect().contains(e->pos()) && m_onClick)
        m_onClick(m_budget);
}

namespace budget_helper {

bool enableBudgetEntry() { return home_page::enableBudgetEntry(); }

void switchBudgetEntry(bool enable, bool showToast)
{
    // The key contains the current book's id, so each book has its own setting. It is saved before
    // the provider changes, so a listener that reads it back finds the new value.
    KV::saveUserBool(QStringLiteral("budget_main_entry_%1").arg(home_hooks::currentBookId()), enable);
    home_page::homeEntryBudgetProvider()->setValue(enable);
    // The hint on how to turn the entry back on is of use only after switching it off, and callers
    // can suppress it.
    if (!enable && showToast)
        functions::toast(QStringLiteral("可以在 设置 页面重新开启此模块"));
}

} // namespace budget_helper
