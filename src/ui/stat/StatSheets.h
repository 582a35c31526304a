#pragma once
#include "bean/BookConfig.h"
#include "bean/CategoryStat.h"
#include "core/network/APIResult.h"
#include "ui/common/billrow/BillListByFilterSheets.h"

// The sheets behind the figures of the statistics: the bills of one category, of one day and of
// one member (local rows first, then the server's list when the 12-hour stamp is old and
// somebody is logged in), and the sub-category statistics of one parent category.
class StatBillSheet : public AbsBillListByFilterSheet {
public:
    using AbsBillListByFilterSheet::AbsBillListByFilterSheet;
    bool sortByMoney() const { return m_sortByMoney; }
    void setSortByMoney(bool on);
    static constexpr qint64 kInterval = 43200000;
    static constexpr qsizetype kCountFrom = 5;  // bills from which the title counts them and offers sorting

protected:
    bool localFilter(const Bill &) const override { return true; }
    QList<ActionItem> buildActions() override;
    QString shownTitle(const QString &title) const override;
    void onGetData(const std::optional<QList<Bill>> &list) override;
    QCoro::Task<bool> needRefresh(const QList<Bill> &) override;
    virtual QString refreshKey() const = 0;
    virtual QCoro::Task<APIResult<QList<Bill>>> request() = 0;
    QCoro::Task<std::optional<QList<Bill>>> loadFromAPI() override;
    // "没有找到账单数据", centred in the hint colour (the category and day sheets).
    static QWidget *noBillsPlaceHolder();
    bool m_sortByMoney = false;
};

class BillListByCategorySheet : public StatBillSheet {
public:
    BillListByCategorySheet(const QString &title, const DateFilter &date, const BookMemberFilter *members,
                            const std::optional<BookConfig> &config, const std::optional<Category> &category,
                            bool withSubCategories, QWidget *parent = nullptr);
    // "cate_bill_list_sub_" or "cate_bill_list_", the category id, "_", the date value, the range.
    QString refreshKey() const override;

protected:
    QCoro::Task<QList<Bill>> loadFromDB() override;
    QCoro::Task<APIResult<QList<Bill>>> request() override;
    QList<ActionItem> buildActions() override;
    QWidget *buildEmptyPlaceHolder() override { return noBillsPlaceHolder(); }

private:
    std::optional<BookConfig> m_config;
    std::optional<Category> m_category;
    bool m_withSub;
};

class BillListByDay : public StatBillSheet {
public:
    BillListByDay(const QString &title, const DateFilter &day, const BookFilter &books, const BookMemberFilter &members,
                  QWidget *parent = nullptr);
    QString refreshKey() const override;

protected:
    QCoro::Task<QList<Bill>> loadFromDB() override;
    QCoro::Task<APIResult<QList<Bill>>> request() override;
    QWidget *buildEmptyPlaceHolder() override { return noBillsPlaceHolder(); }
};

class BillListByMemberSheet : public StatBillSheet {
public:
    BillListByMemberSheet(const QString &title, const QString &memberId, const std::optional<BookConfig> &config,
                          const DateFilter &date, const BookFilter &books, QWidget *parent = nullptr);
    QString refreshKey() const override;

protected:
    QCoro::Task<QList<Bill>> loadFromDB() override;
    QCoro::Task<APIResult<QList<Bill>>> request() override;

private:
    QString m_memberId;
    std::optional<BookConfig> m_config;
};

// The parent's own share (when above 0) and its sub-categories, largest first. Never asks the server.
class SubCateStatListSheet : public AbsListSheet<std::shared_ptr<CategoryStat>> {
public:
    SubCateStatListSheet(const std::shared_ptr<CategoryStat> &parent, int indexOffset,
                         std::function<void(const std::shared_ptr<CategoryStat> &, int)> onTap,
                         QWidget *parent_ = nullptr);
    static QList<std::shared_ptr<CategoryStat>> rows(const CategoryStat &parent);

protected:
    QCoro::Task<QList<std::shared_ptr<CategoryStat>>> loadFromDB() override { co_return rows(*m_parent); }
    QCoro::Task<bool> needRefresh(const QList<std::shared_ptr<CategoryStat>> &) override { co_return false; }
    QCoro::Task<std::optional<QList<std::shared_ptr<CategoryStat>>>> loadFromAPI() override { co_return std::nullopt; }
    QWidget *buildItem(const std::shared_ptr<CategoryStat> &item, int index) override;
    QList<ActionItem> buildActions() override;

private:
    std::shared_ptr<CategoryStat> m_parent;
    int m_offset;
    std::function<void(const std::shared_ptr<CategoryStat> &, int)> m_onTap;
};

// One category row of the statistics: icon in the palette colour, name, share, amount, share bar.
class CategoryStatWidget : public QWidget {
    Q_OBJECT
public:
    CategoryStatWidget(const std::shared_ptr<CategoryStat> &stat, int type, double value, double total, int colorIndex,
                       bool last, std::function<void(const std::shared_ptr<CategoryStat> &, int)> onTap,
                       QWidget *parent = nullptr);
    // " 50.0%" for shares of at least 0.02, " <2%" below.
    static QString shareText(double value, double total);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    std::shared_ptr<CategoryStat> m_stat;
    bool m_last;
    QColor m_color;
    int m_index;
    std::function<void(const std::shared_ptr<CategoryStat> &, int)> m_onTap;
};

namespace stat_sheets {
// Opens the category statistics page (through the page registry).
void openCategoryStat(QWidget *context, const Category &category);
}
