/*
 * Builds the sheets that list the bills or sub-categories behind a statistics figure, and paints
 * the row that shows one category's share. The bill sheets have one flow in common: loadFromDB
 * gives the local rows, needRefresh decides whether the server is asked, loadFromAPI runs the
 * subclass's request() and filters the answer, and onGetData keeps the chosen order. Each subclass
 * brings its own two queries and a refreshKey, which serves both the expiry check and the request
 * slot and so has to identify one query. The sub-category sheet makes its rows from the
 * CategoryStat it was given, without a query.
 */
#include "ui/stat/StatSheets.h"

#include "utils/SessionHooks.h"
#include "core/functions.h"
#include "core/network/api/BillAPI.h"
#include "currency/CurrencyHelper.h"
#include "database/BillDao.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/stat/StatCharts.h"
#include "ui/theme/AppTheme.h"
#include "utils/Decimal.h"
#include "utils/date_utils.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>

namespace stat_sheets {
// The page receives its category twice, as a bare id (0 when there is none) and as the whole
// object in JSON text, because the arguments travel in a QVariantMap. The page title is the
// category's name, or empty when it has none.
void openCategoryStat(QWidget *context, const Category &category)
{
    QVariantMap args;
    args.insert(QStringLiteral("cateid"), category.id.value_or(0));
    args.insert(QStringLiteral("category"), QString::fromStdString(category.toJson().dump()));
    base::gotoPage(context, home_hooks::makePage(QStringLiteral("category_stat"), category.name.value_or(QString()), args));
}
} // namespace stat_sheets

// ---- common ----

QWidget *StatBillSheet::noBillsPlaceHolder()
{
    auto *label = new StyledLabel(S::common_no_bills(), roles::hint);
    label->setObjectName(QStringLiteral("noBills"));
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(16, 32, 16, 32);
    return label;
}

// Sorts the rows already held, so switching the order neither queries the database nor asks the
// server. The flag is kept for lists that arrive later, see onGetData; the rows are rebuilt last
// because they have to follow the new order of items.
void StatBillSheet::setSortByMoney(bool on)
{
    m_sortByMoney = on;
    if (on)
        Bill::sortByMoney(items);
    else
        Bill::sortByTime(items);
    rebuildRows();
}

// A short list needs neither its count nor an order to choose.
QList<ActionItem> StatBillSheet::buildActions()
{
    if (items.size() < kCountFrom)
        return {};
    // The label names the order now in force, not the one a tap switches to. The flag is read
    // again at the tap, so each tap flips whatever order holds then.
    return {ActionItem{m_sortByMoney ? S::money() : S::time(), KIcon::None, [this] { setSortByMoney(!m_sortByMoney); }}};
}

// With 5 bills the title "X" becomes "X（5）"; with 4 it stays "X". The threshold is the one
// buildActions uses, so count and sort action appear together.
QString StatBillSheet::shownTitle(const QString &title) const
{
    return items.size() < kCountFrom ? title : QStringLiteral("%1（%2）").arg(title).arg(items.size());
}

// A list handed over after the user chose the order by amount would otherwise bring the old order
// back, so it is sorted here, before the base class takes it. nullopt carries no list and is
// passed on unchanged.
void StatBillSheet::onGetData(const std::optional<QList<Bill>> &list)
{
    if (!list) {
        AbsBillListByFilterSheet::onGetData(list);
        return;
    }
    QList<Bill> bills = *list;
    if (m_sortByMoney)
        Bill::sortByMoney(bills);
    AbsBillListByFilterSheet::onGetData(bills);
}

// The local rows play no part in the decision, so even an empty list does not force a request
// while the stamp is fresh. Without a login the stamp is not looked at.
QCoro::Task<bool> StatBillSheet::needRefresh(const QList<Bill> &)
{
    co_return home_hooks::isLoggedIn() && functions::isExpired(refreshKey(), kInterval);
}

QCoro::Task<std::optional<QList<Bill>>> StatBillSheet::loadFromAPI()
{
    // The sheet can be destroyed while the answer is awaited, so its life is tracked by a QPointer
    // held in the coroutine and not through `this`.
    QPointer<StatBillSheet> self(this);
    const std::optional<QList<Bill>> list =
        co_await askHoldingTheSlot(refreshKey(), [this] { return request(); });
    // A sheet closed meanwhile is gone: its load ends here.
    if (!self || !list)
        co_return std::nullopt;
    // This is a member call, so it has to stay behind the check of self. The requests send no
    // member filter; the answer is narrowed here instead.
    co_return filterMembers(*list);
}

// ---- by category ----

namespace {
// Stands in for a member filter where the caller has none. The object is static, so the returned
// reference stays valid until the program ends, however long a sheet lives.
const BookMemberFilter &noMembers()
{
    static const BookMemberFilter none;
    return none;
}
} // namespace

// The book filter is derived from the category and holds its one book; a missing category or book
// id gives book -1. A null `members` means no member filter. The config is kept because its range
// enters the key and both queries.
BillListByCategorySheet::BillListByCategorySheet(const QString &title, const DateFilter &date,
                                                 const BookMemberFilter *members, const std::optional<BookConfig> &config,
                                                 const std::optional<Category> &category, bool withSubCategories,
                                                 QWidget *parent)
    : StatBillSheet(title, std::nullopt, date, BookFilter(Book(category ? category->bookId.value_or(-1) : -1)),
                    members ? *members : noMembers(), parent)
    , m_config(config)
    , m_category(category)
    , m_withSub(withSubCategories)
{
    setObjectName(QStringLiteral("billListByCategorySheet"));
}

// The two prefixes keep the list with sub-categories and the list without them apart, so a fresh
// stamp of one does not hold back the request of the other. Category 12 with sub-categories gives
// "cate_bill_list_sub_12_" followed by the date value and, if set, the range. What changes the
// request has to change this key too.
QString BillListByCategorySheet::refreshKey() const
{
    return (m_withSub ? QStringLiteral("cate_bill_list_sub_") : QStringLiteral("cate_bill_list_"))
        + QString::number(m_category ? m_category->id.value_or(-1) : -1) + QLatin1Char('_')
        + m_date.getValue().value_or(QString()) + (m_config && m_config->range ? *m_config->range : QString());
}

QCoro::Task<QList<Bill>> BillListByCategorySheet::loadFromDB()
{
    // Without a category there is nothing to look up, so the result is an empty list and the DAO
    // is not asked.
    if (!m_category)
        co_return QList<Bill>();
    QList<Bill> bills = BillDao().listByCategory(session_hooks::userIdOrEmpty(), m_category->bookId.value_or(-1),
                                                 m_category->id.value_or(-1), m_date, m_config, m_withSub);
    Bill::sortByTime(bills);
    co_return bills;
}

// The flag m_withSub picks the server call just as it picks the key's prefix, so stamp and list
// stay matched. A missing category or id is sent as -1, and a missing config as no range.
QCoro::Task<APIResult<QList<Bill>>> BillListByCategorySheet::request()
{
    const qint64 id = m_category ? m_category->id.value_or(-1) : -1;
    const std::optional<QString> range = m_config ? m_config->range : std::nullopt;
    if (m_withSub)
        co_return co_await BillAPI().listByParentCategory(session_hooks::userIdOrEmpty(), id, m_date, range);
    co_return co_await BillAPI().listByCategory(session_hooks::userIdOrEmpty(), id, m_date, range);
}

// Adds the way to the category's statistics page to the sort action. For fewer than 5 bills the
// base list is empty and the chart action stands alone.
QList<ActionItem> BillListByCategorySheet::buildActions()
{
    QList<ActionItem> actions = StatBillSheet::buildActions();
    if (m_category) {
        // The action holds its own copy of the category, so the page opens with the category as it
        // was when the actions were built.
        const Category c = *m_category;
        actions << ActionItem{S::stat_title_category(), KIcon::Chart, [this, c] { stat_sheets::openCategoryStat(this, c); }};
    }
    return actions;
}

// ---- by day ----

BillListByDay::BillListByDay(const QString &title, const DateFilter &day, const BookFilter &books,
                             const BookMemberFilter &members, QWidget *parent)
    : StatBillSheet(title, std::nullopt, day, books, members, parent)
{
    setObjectName(QStringLiteral("billListByDaySheet"));
}

// The member filter is not part of the key because the request does not depend on it: one day and
// one choice of books give the same server list for each choice of members.
QString BillListByDay::refreshKey() const
{
    return QStringLiteral("day_bill_list_") + m_date.getValue().value_or(QString()) + m_books.getValue().value_or(QString());
}

QCoro::Task<QList<Bill>> BillListByDay::loadFromDB()
{
    co_return BillDao().listByDay(session_hooks::userIdOrEmpty(), m_date, m_books);
}

QCoro::Task<APIResult<QList<Bill>>> BillListByDay::request()
{
    co_return co_await BillAPI().listByDay(session_hooks::userIdOrEmpty(), m_date, &m_books);
}

// ---- by member ----

BillListByMemberSheet::BillListByMemberSheet(const QString &title, const QString &memberId,
                                             const std::optional<BookConfig> &config, const DateFilter &date,
                                             const BookFilter &books, QWidget *parent)
    : StatBillSheet(title, std::nullopt, date, books, noMembers(), parent)
    , m_memberId(memberId)
    , m_config(config)
{
    setObjectName(QStringLiteral("billListByMemberSheet"));
}

// The member id comes first, so two members' lists for the same period and books have separate
// stamps. The range is added because it can change the book month while the date value stays the
// same.
QString BillListByMemberSheet::refreshKey() const
{
    return QStringLiteral("member_bill_list_") + m_memberId + QLatin1Char('_') + m_date.getValue().value_or(QString())
        + QLatin1Char('_') + m_books.getValue().value_or(QString())
        + (m_config && m_config->range ? *m_config->range : QString());
}

QCoro::Task<QList<Bill>> BillListByMemberSheet::loadFromDB()
{
    // The same book month as the member's figures on the statistics page.
    co_return BillDao().listByMember(session_hooks::userIdOrEmpty(), m_memberId, m_date, m_books, m_config);
}

QCoro::Task<APIResult<QList<Bill>>> BillListByMemberSheet::request()
{
    co_return co_await BillAPI().listByMember(session_hooks::userIdOrEmpty(), m_memberId, m_books, m_date);
}

// ---- sub-categories ----

SubCateStatListSheet::SubCateStatListSheet(const std::shared_ptr<CategoryStat> &parent, int indexOffset,
                                           std::function<void(const std::shared_ptr<CategoryStat> &, int)> onTap,
                                           QWidget *parent_)
    : AbsListSheet<std::shared_ptr<CategoryStat>>(
          Fields{(parent && parent->category ? parent->category->name.value_or(QString()) : QString())
                     + QStringLiteral("-子类统计"),
                 std::nullopt, false},
          std::nullopt, parent_)
    , m_parent(parent)
    , m_offset(indexOffset)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("subCateStatListSheet"));
}

// Turns the parent into rows. With an own value of 30 and sub-categories of 50 and 20 the result
// is 50, 30, 20. The sub-category rows are the parent's own objects, not copies, so a change to
// one shows in the parent as well.
QList<std::shared_ptr<CategoryStat>> SubCateStatListSheet::rows(const CategoryStat &parent)
{
    QList<std::shared_ptr<CategoryStat>> out;
    if (parent.selfvalue.value_or(0) > 0) {
        // The parent's own bills, as one row of their own.
        auto self = std::make_shared<CategoryStat>();
        self->category = parent.category;
        const double v = parent.selfvalue.value_or(0);
        // The amount is booked on the parent's side, spending or income, so that this row is of
        // the same kind as its parent.
        if (parent.isSpend())
            self->spend = v;
        else
            self->income = v;
        self->selfvalue = v;
        out << self;
    }
    if (parent.sublist)
        for (const auto &s : *parent.sublist)
            if (s)
                out << s;
    // The sort is stable: rows of equal value keep their order, with the parent's own row ahead of
    // an equal sub-category because it was added first.
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a->getValue() > b->getValue(); });
    return out;
}

QWidget *SubCateStatListSheet::buildItem(const std::shared_ptr<CategoryStat> &item, int index)
{
    // Shares are of the parent's own total, which also holds what its rows do not (fees booked on
    // it); the rows sit in the sheet's body, so none takes a card's rounded bottom.
    const double total = m_parent ? m_parent->getValue() : 0;
    // Type 1 selects the income palette and 0 the spending one; a missing parent counts as
    // spending.
    const int type = m_parent && !m_parent->isSpend() ? 1 : 0;
    // The offset shifts the palette colour, and the same shifted number comes back on a tap: with
    // an offset of 2 the first row uses colour 2 and m_onTap receives 2, not the row's position 0.
    return new CategoryStatWidget(item, type, item->getValue(), total, index + m_offset, false,
                                  [this](const std::shared_ptr<CategoryStat> &s, int i) {
                                      if (m_onTap)
                                          m_onTap(s, i);
                                  });
}

QList<ActionItem> SubCateStatListSheet::buildActions()
{
    if (!m_parent || !m_parent->category)
        return {};
    const Category c = *m_parent->category;
    return {ActionItem{S::stat_title_category(), KIcon::Chart, [this, c] { stat_sheets::openCategoryStat(this, c); }}};
}

// ---- category row ----

CategoryStatWidget::CategoryStatWidget(const std::shared_ptr<CategoryStat> &stat, int type, double value, double total,
                                       int colorIndex, bool last,
                                       std::function<void(const std::shared_ptr<CategoryStat> &, int)> onTap,
                                       QWidget *parent)
    : QWidget(parent)
    , m_stat(stat)
    , m_last(last)
    , m_color(stat_charts::paletteColor(type == 1 ? 1 : 0, colorIndex))
    , m_index(colorIndex)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("categoryStatRow"));
    setFixedHeight(60);
    setCursor(Qt::PointingHandCursor);
    const double share = total > 0 ? value / total : 0;
    // paintEvent reads these three properties back by name, so a name changed here has to change
    // there too.
    setProperty("share", share);
    setProperty("shareText", shareText(value, total));
    setProperty("valueText", date_utils::formatMoney(value, -1, CurrencyHelper::getCommonCurrencySign()));
    setAccessibleName(stat && stat->category ? stat->category->name.value_or(QString()) : QStringLiteral("出错了"));
}

// A share of 0.5 gives 50, then "50" and at last " 50.0%"; one third gives " 33.33%". A total of 0
// or less counts as share 0 and gives " <2%". The leading space is the gap to the name, since
// paintEvent draws this text directly after it.
QString CategoryStatWidget::shareText(double value, double total)
{
    const double share = total > 0 ? value / total : 0;
    if (share < 0.02)
        return QStringLiteral(" <2%");
    QString n = QString::number(Decimal::round2(share * 100), 'g', 15);
    if (!n.contains(QLatin1Char('.')))
        n += QStringLiteral(".0");
    return QLatin1Char(' ') + n + QLatin1Char('%');
}

void CategoryStatWidget::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(t.cardColor);
    p.drawPath(base::roundedPath(r, m_last ? base::buildRoundCorner(false, true) : base::CornerRadii{}));
    // The card is painted before this check, so a row without a category still has its background,
    // with the error text in place of the content.
    if (!m_stat || !m_stat->category) {
        p.setPen(t.textMain);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("出错了"));
        return;
    }
    const QRectF icon(16, (height() - 32) / 2.0, 32, 32);
    p.setBrush(m_color);
    p.drawEllipse(icon);
    p.setPen(Qt::white);
    p.setFont(pixelFont(14, 700));
    p.drawText(icon, Qt::AlignCenter, m_stat->category->name.value_or(QString()).left(1));
    // A small ring at the icon's lower right marks a category that has sub-categories.
    if (m_stat->hasSubList()) {
        p.setBrush(t.cardColor);
        p.setPen(QPen(m_color, 1.5));
        p.drawEllipse(QRectF(icon.right() - 9, icon.bottom() - 9, 10, 10));
    }
    const qreal x = icon.right() + 12;
    const qreal w = width() - x - 16;
    p.setFont(t.bodyMedium.font());
    p.setPen(t.textMain);
    const QString name = m_stat->category->name.value_or(QString());
    // The metrics are taken while the name's font is set; measured after the switch to the smaller
    // font, the share text would start inside the name.
    const QFontMetrics fm(p.font());
    p.drawText(QRectF(x, 10, w, 22), Qt::AlignLeft | Qt::AlignVCenter, name);
    p.setPen(t.hintColor);
    p.setFont(t.bodySmall.font());
    p.drawText(QRectF(x + fm.horizontalAdvance(name), 10, w / 2, 22), Qt::AlignLeft | Qt::AlignVCenter,
               property("shareText").toString());
    p.setPen(t.textMain);
    p.setFont(t.bodyMedium.font());
    p.drawText(QRectF(x, 10, w, 22), Qt::AlignRight | Qt::AlignVCenter, property("valueText").toString());
    double share = property("share").toDouble();
    // Tiny shares still get a visible bar: 0.003 is drawn as 0.01, which is 3 pixels on a track of
    // 300. At the other end the bar is capped at the full track, for values above the total.
    if (share < 0.005)
        share = 0.01;
    const QRectF track(x, 40, w, 4);
    QColor tc = t.hintColor;
    tc.setAlphaF(0.15f);
    p.setPen(Qt::NoPen);
    p.setBrush(tc);
    p.drawRoundedRect(track, 2, 2);
    p.setBrush(m_color);
    p.drawRoundedRect(QRectF(x, 40, w * std::min(1.0, share), 4), 2, 2);
}

// The release has to happen inside the row, so dragging off it before letting go cancels the tap.
// The callback gets m_stat as it is, which may be null for a row that shows the error text.
void CategoryStatWidget::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && m_onTap)
        m_onTap(m_stat, m_index);
}
