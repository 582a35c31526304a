/*
 * Paints the budget and reimbursement cards straight into list rows and handles taps on them,
 * without a widget per card. The list asks for a row's height, paints into the row's rectangle and
 * passes the same rectangle back with a tap, so both sides derive their positions from cardRect
 * and moreRect. The budget card depends on the home entry switch and on budgets held by the month
 * list, which loadMissingBudgets fills in when they are absent.
 */
#include "ui/home_page/BudgetCards.h"

#include "utils/Clock.h"
#include "core/budget/BudgetFigures.h"
#include "core/budget/BudgetManagePresenter.h"
#include "currency/CurrencyHelper.h"
#include "database/UserBudgetDao.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/budget/BudgetWidgets.h"
#include "ui/common/Decorations.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomeState.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>

namespace mobile_cards {

namespace {
constexpr int kMargin = 12;
// The margin is taken from the top of the row only, so it becomes the gap to the row above; the
// sides are left to the list.
QRect cardRect(const QRect &r) { return r.adjusted(0, kMargin, 0, 0); }
// Both the dots and their tap area come from here: 40 by 36 pixels in the card's top right corner,
// much larger than the dots so that a finger can hit it.
QRect moreRect(const QRect &card) { return QRect(card.right() - 40, card.top(), 40, 36); }

// Saves the painter (the caller restores it) and paints the round card under the row.
void beginCard(QPainter &p, const QRect &card, const Theme &t)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(t.cardColor);
    p.drawRoundedRect(card, 12, 12);
}
} // namespace

int budgetHeight(int)
{
    // 108 pixels when shown: the 12 pixel gap and a 96 pixel card. The offsets in paintBudget must
    // fit into those 96.
    return home_page::homeEntryBudgetProvider()->value() ? kMargin + 96 : 0;
}

void loadMissingBudgets(MonthBillList &list)
{
    // Budgets already in the list are kept as they are, which also makes repeated calls cheap.
    if (list.budgets || !home_page::homeEntryBudgetProvider()->value())
        return;
    logger::d(QStringLiteral("======开启预算，但是没有数据"));
    try {
        DateFilter month;
        month.setMonthFilter(list.year, list.month, false);
        // The month's bills are in the list already: only the budget rows are read.
        const QList<BillPtr> bills = list.dayList.billList;
        list.budgets = UserBudgetDao().listByDateFilter(home_hooks::userId(), BudgetManagePresenterImpl::currentBook(),
                                                        month, &bills);
    } catch (const std::exception &e) {
        // After a failed read the list still has no budgets, so the next call tries again.
        logger::w(QStringLiteral("budgets not read: ") + QString::fromUtf8(e.what()));
    }
}

void paintBudget(QPainter &p, const QRect &r, const MonthBillList &list)
{
    // The hidden card has a row of height 0; leaving before beginCard keeps the painter's save and
    // restore paired.
    if (r.height() <= 0)
        return;
    const Theme &t = AppTheme::current();
    const budget_figures::MobileCard c =
        budget_figures::mobileCard(list, kclock::nowSec(), home_hooks::currentConfig());
    const QRect card = cardRect(r);
    beginCard(p, card, t);
    QFont f;
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(t.textMain);
    p.drawText(QRect(card.left() + 16, card.top() + 8, card.width() - 60, 28), Qt::AlignVCenter, S::budget_total());
    p.setPen(Qt::NoPen);
    p.setBrush(t.hintColor);
    const QRect more = moreRect(card);
    // Three dots, 6 pixels apart. The shift of 4 brings them down close to the middle of the title
    // line.
    for (int i = -1; i <= 1; ++i)
        p.drawEllipse(QPointF(more.center().x() + i * 6, more.center().y() + 4), 2, 2);
    const int thick = r.width() < 500 ? 8 : 10;
    const QRectF track(card.left() + 16, card.top() + 44, card.width() - 32, thick);
    QColor tr = t.hintColor;
    tr.setAlphaF(0.2f);
    p.setBrush(tr);
    p.drawRoundedRect(track, thick / 2.0, thick / 2.0);
    // An overspent budget has a ratio above 1 and a full bar; a budget of 0 has none to show.
    const double ratio = std::clamp(c.ratio, 0.0, 1.0);
    // With a track 311 pixels wide, a ratio of 0.5 fills 155.5 pixels and a ratio of 1.3 is
    // clamped to the full 311.
    if (ratio > 0) {
        p.setBrush(base::getBillColor(c.over ? 0 : 1));
        p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * ratio, thick), thick / 2.0, thick / 2.0);
    }
    f.setBold(false);
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(t.hintColor);
    const QRect bottom(card.left() + 16, card.top() + 44 + thick + 8, card.width() - 32, 20);
    // The total stands whole on the right; the left text gives way to it (large amounts).
    const QFontMetrics fm(f);
    // Measured with the same 12 pixel font that draws it. In a line of 311 pixels, a total of 100
    // leaves 311 - 100 - 12 = 199 for the left text; qMax keeps the width from going negative when
    // the total needs it all.
    const int totalWidth = fm.horizontalAdvance(c.totalText);
    p.drawText(bottom, Qt::AlignRight | Qt::AlignVCenter, c.totalText);
    p.drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(c.leftText, Qt::ElideRight, qMax(0, bottom.width() - totalWidth - 12)));
    p.restore();
}

void tapBudget(QWidget *context, const QRect &r, const QPoint &pos, const MonthBillList &list)
{
    const QRect card = cardRect(r);
    // The dots lie inside the card, so they must be tested before the general tap that opens the
    // budget page.
    if (moreRect(card).contains(pos)) {
        platform_utils::DialogReactArgs a;
        a.confirmText = S::budget_hide_title();
        // The switch's holder hides the card.
        a.confirmCallback = [] { budget_helper::switchBudgetEntry(false); };
        platform_utils::showDialogReact(context, std::nullopt, S::budget_hide_title(), a);
        return;
    }
    // The page opens on the month the card shows, which need not be the current one.
    base::gotoPage(context, home_hooks::makePage(QStringLiteral("budgets"), S::budget_manage_title(),
                                                 {{QStringLiteral("year"), int(list.year)},
                                                  {QStringLiteral("month"), int(list.month)}}));
}

int baoxiaoHeight() { return kMargin + 48; }

void paintBaoxiao(QPainter &p, const QRect &r, double total, double notReimbursed)
{
    const Theme &t = AppTheme::current();
    const QRect card = cardRect(r);
    beginCard(p, card, t);
    QFont f;
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(t.textMain);
    const QRect inner = card.adjusted(16, 0, -16, 0);
    p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, S::baoxiao_title_month());
    const QString sign = CurrencyHelper::getCommonCurrencySign();
    // Zero or less counts as fully reimbursed and shows the done text without an amount.
    const QString status = notReimbursed > 0
        ? S::baoxiao_not_short() + QLatin1Char(':') + date_utils::formatMoney(notReimbursed, -1, sign)
        : S::baoxiao_has_done();
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(t.hintColor);
    p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter,
               status + QStringLiteral("  ") + S::baoxiao_total() + QLatin1Char(':') + date_utils::formatMoney(total, -1, sign));
    p.restore();
}

void tapBaoxiao(QWidget *context)
{
    base::gotoPage(context, home_hooks::makePage(QStringLiteral("baoxiao"), S::baoxiao_title(), {{QStringLiteral("index"), 0}}));
}

} // namespace mobile_cards
