/*
 * Draws one card per repeating bill and tells the shared plan list where its rows come from.
 * presenterHooks() names the sort key, the stamp, the local table and the server request;
 * PlanListPresenter decides when each is used. The rows then sit in m_items, and buildItem() turns
 * one of them into a RepeatTaskItemWidget. A card is a snapshot: its texts are worked out once in
 * the constructor from the task it was given, and its taps open the edit or the detail page with a
 * copy of that task.
 */
#include "ui/cycle/RepeatTaskListPage.h"

#include "core/cycle/repeat_task_utils.h"
#include "core/eventbus/EventBus.h"
#include "core/network/api/RepeatTaskAPI.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/Decorations.h"
#include "ui/category/CategoryItem.h"
#include "ui/cycle/CycleViews.h"
#include "ui/cycle/RepeatTaskDetailPage.h"
#include "ui/cycle/RepeatTaskSubmitPage.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/icons/KitIcons.h"
#include "utils/date_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// Returns the amount and the bracket behind it; the bracket is empty when there is no fee. The
// sign of fee chooses the word, while its absolute value is added in both cases: 100 with fee 2
// gives 102.00 and a fee bracket of 2.00, 100 with fee -5 gives 105.00 and a coupon bracket of
// 5.00. A task without data counts as 0 with no fee.
QPair<QString, QString> RepeatTaskItemWidget::amountTexts(const RepeatTask &task)
{
    const double money = task.data ? task.data->money : 0;
    const double fee = task.data ? task.data->fee : 0;
    if (fee == 0)
        return {date_utils::formatMoney(money), QString()};
    return {date_utils::formatMoney(money + qAbs(fee)),
            QLatin1Char('(') + (fee > 0 ? S::fee() : S::coupon_short()) + date_utils::formatMoney(qAbs(fee)) + QLatin1Char(')')};
}

// The status is decided before the rule is looked at, so a paused or ended task never reports an
// unsupported rule. A missing status counts as 1, the running state. The time is passed in rather
// than read here, which lets a caller fix it and get a repeatable result.
QString RepeatTaskItemWidget::nextRunText(const RepeatTask &task, const QDateTime &now)
{
    const qint64 status = task.status.value_or(1);
    if (status == 0)
        return QString();
    if (status != 1)
        return S::repeattask_not_run_anymore();
    // A running task needs a rule to work out its next run. Without one, or when no next time can
    // be found below, the line says that it is not supported. A missing start is passed on as an
    // empty string.
    if (!task.data || !task.data->repeat)
        return S::not_support();
    const auto next = repeat_task_utils::getNextRepeatTime(*task.data->repeat, task.data->start.value_or(QString()), now);
    if (!next)
        return S::not_support();
    return date_utils::format2Date(*next) + QLatin1Char('(') + date_utils::getWeekInCN(*next) + QLatin1Char(')')
           + S::repeattast_next_time_suffix();
}

namespace {
// The task's round icon, 28 across on the hint colour with a white symbol: transfers and
// repayments their own symbol, other tasks their category's icon (or its first character).
class TaskIcon : public QWidget {
public:
    TaskIcon(qint64 type, const std::optional<Category> &category)
        : m_type(type)
        , m_category(category)
    {
        // paintEvent() draws with the same 28 as fixed numbers, so the two have to change
        // together.
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::current().hintColor);
        const QRectF box(0, 0, 28, 28);
        p.drawEllipse(box);
        // Types 2 and 3 are drawn without looking at the category. The 18 px symbol is centred in
        // the circle: (28 - 18) / 2 = 5 on both axes.
        if (m_type == 2 || m_type == 3) {
            const QString asset = m_type == 2 ? QStringLiteral("assets/icons/ic_transfer.svg")
                                              : QStringLiteral("assets/icons/ic_credit_card.svg");
            const QPixmap pm = kit_icons::tinted(asset, QSize(18, 18), Qt::white, devicePixelRatioF());
            p.drawPixmap(QPointF(5, 5), pm);
            return;
        }
        // Drawn as a selected icon in white, without the category's own background.
        category_item::paintCategoryIcon(p, box, this, m_category ? m_category->name : std::nullopt,
                                         m_category ? m_category->icon : std::nullopt, true, Qt::white, false);
    }

private:
    qint64 m_type;
    std::optional<Category> m_category;
};
} // namespace

// Builds the card from top to bottom: icon, title and status, then amount and run count, then
// schedule and next run with the detail button. Optional parts are left out when the task has no
// value for them, so a missing remark or bracket takes no room.
RepeatTaskItemWidget::RepeatTaskItemWidget(const RepeatTask &task, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("repeatTaskItem"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The card's tap callback is handed over without a context object, so it checks this guarded
    // pointer before it opens a page. It also holds its own copy of the task, because the
    // reference given to the constructor need not outlive it.
    QPointer<RepeatTaskItemWidget> self(this);
    auto *card = new cycle_views::TapCard([self, task] {
        if (self)
            base::gotoPage(self, new RepeatTaskSubmitPage(task));
    });
    outer->addWidget(card);
    // No bottom margin here: the last row brings its own 8 px above and below.
    card->body()->setContentsMargins(12, 12, 12, 0);
    QVBoxLayout *body = card->body();
    const qint64 type = task.type.value_or(0);
    const std::optional<Category> category = task.data ? task.data->category : std::nullopt;

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *icon = new TaskIcon(type, category);
    icon->setObjectName(QStringLiteral("taskIcon"));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    QString title = Bill::getBillTitle(type, false);
    // The category name follows the type's title after a hyphen; without a category the title
    // stands alone.
    if (category && category->name)
        title += QLatin1Char('-') + *category->name;
    QLabel *titleLabel = cycle_views::label(title, [](const Theme &t) { return t.bodyMedium.withSize(16); });
    titleLabel->setObjectName(QStringLiteral("title"));
    names->addWidget(titleLabel);
    if (task.data && task.data->remark && !task.data->remark->isEmpty())
        names->addWidget(cycle_views::label(*task.data->remark, cycle_views::hint));
    top->addLayout(names, 1);
    top->addWidget(cycle_views::buildStatusBadge(task.status.value_or(1), true), 0, Qt::AlignTop);
    body->addLayout(top);
    body->addSpacing(12);

    auto *amountRow = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(cycle_views::label(S::repeattask_money(), cycle_views::hint));
    const auto [amount, bracket] = amountTexts(task);
    auto *amountLine = new QHBoxLayout;
    const QColor billColor = base::getBillColor(int(type));
    QLabel *a = cycle_views::label(amount, [billColor](const Theme &t) { return cycle_views::bold(t, 18).withColor(billColor); });
    a->setObjectName(QStringLiteral("amount"));
    amountLine->addWidget(a);
    if (!bracket.isEmpty()) {
        // task.data can be read without a check here: the bracket is filled only for a fee other
        // than 0, and that needs data. The bracket takes the colour of bill type 0 for a fee and
        // of type 1 for a coupon, independent of the task's own type.
        const QColor c = base::getBillColor(task.data->fee > 0 ? 0 : 1);
        QLabel *b = cycle_views::label(bracket, [c](const Theme &t) { return t.bodyMedium.withSize(14).withColor(c); });
        b->setObjectName(QStringLiteral("feeBracket"));
        amountLine->addWidget(b);
    }
    amountLine->addStretch(1);
    left->addLayout(amountLine);
    amountRow->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    QLabel *cl = cycle_views::label(S::repeattask_count(), cycle_views::hint);
    cl->setAlignment(Qt::AlignRight);
    right->addWidget(cl);
    QLabel *count = cycle_views::label(QString::number(task.count.value_or(0)), [](const Theme &t) { return cycle_views::bold(t, 18); });
    count->setAlignment(Qt::AlignRight);
    count->setObjectName(QStringLiteral("count"));
    right->addWidget(count);
    amountRow->addLayout(right);
    body->addLayout(amountRow);
    body->addSpacing(12);
    body->addWidget(cycle_views::divider());

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 8, 0, 8);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    // Without a rule the text is empty, but its label is still added, unlike the next-run line
    // below.
    const QString schedule = task.data && task.data->repeat
                                 ? repeat_task_utils::getRepeatDescription(*task.data->repeat) + QLatin1Char(' ')
                                       + repeat_task_utils::getRepeatEnd(task.data->end)
                                 : QString();
    QLabel *s = cycle_views::label(schedule, cycle_views::hint);
    s->setObjectName(QStringLiteral("schedule"));
    lines->addWidget(s);
    // Worked out against the clock at this moment; it stays as it is until the card is built
    // again.
    const QString next = nextRunText(task, QDateTime::currentDateTime());
    if (!next.isEmpty()) {
        QLabel *n = cycle_views::label(next, cycle_views::hint);
        n->setObjectName(QStringLiteral("nextRun"));
        lines->addWidget(n);
    }
    bottom->addLayout(lines, 1);
    auto *detail = new cycle_views::KitIconButton(QStringLiteral("assets/icons/ic_menu.svg"), 20, QSize(40, 28));
    detail->setOutlined(true);
    detail->setObjectName(QStringLiteral("detailButton"));
    connect(detail, &QAbstractButton::clicked, this, [self, task] {
        if (self)
            base::gotoPage(self, new RepeatTaskDetailPage(task));
    });
    bottom->addWidget(detail, 0, Qt::AlignVCenter);
    body->addLayout(bottom);
}

RepeatTaskListPage::RepeatTaskListPage(std::function<void()> onLoadFinished, QWidget *parent)
    : TypedPlanListPage<RepeatTask>(std::move(onLoadFinished), parent, QStringLiteral("repeattask_refresh_loc"), 3)
{
    setObjectName(QStringLiteral("RepeatTaskListPage"));
    // While a base constructor runs, virtual calls do not reach this class's buildItem() and
    // tips(), so the first build waits until here.
    rebuild();
}

// The presenter copies replaceLocal before it waits for the server and may call it after the page
// has closed. The hooks therefore must not depend on the page: they are free functions and a
// lambda that captures nothing.
PlanListPresenter<RepeatTask>::Hooks RepeatTaskListPage::presenterHooks() const
{
    PlanListPresenter<RepeatTask>::Hooks h;
    h.sortKey = plan_store::kRepeatTaskSortKey;
    h.stampKey = plan_store::kRepeatTaskStamp;
    h.listLocal = &plan_store::listRepeatTasks;
    h.replaceLocal = &plan_store::replaceRepeatTasks;
    h.request = [](const QString &uid, const SortFilter &sort) { return RepeatTaskAPI().list(uid, sort); };
    return h;
}

void RepeatTaskListPage::startAdd() { base::gotoPage(this, new RepeatTaskSubmitPage(std::nullopt)); }

// index must lie within m_items. The card keeps copies of the task in its handlers, so the list
// may be replaced while old cards still exist. It is returned without a parent, for the caller to
// place.
QWidget *RepeatTaskListPage::buildItem(int index) { return new RepeatTaskItemWidget(m_items.at(index)); }

QStringList RepeatTaskListPage::tips() const { return {S::repeattask_tips_1(), S::repeattask_tips_2(), S::repeattask_tips_3()}; }

// The numbers are the column ids that go into the SortFilter, which is saved and also sent with
// the server request. Giving a row another number would change the meaning of a choice already
// saved; changing the order of the rows does not.
QList<PlanListPage::SortRow> RepeatTaskListPage::sortRows() const
{
    return {{S::repeattast_sort_time(), 0}, {S::repeattast_sort_status(), 1}, {S::repeattast_sort_count(), 2},
            {S::repeattast_sort_type(), 3}};
}
