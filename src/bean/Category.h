#pragma once
#include "bean/CategoryIcon.h"
#include "bean/IBean.h"

#include <optional>
#include <vector>

// A spending (type 0) or income (type 1) category; level 1 parents hold level 2 children.
class Category : public IBean {
public:
    static constexpr qint64 NON_PARENT_ID = -1;

    Category() = default;
    explicit Category(std::optional<QString> name) : name(std::move(name)) {}

    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<qint64> type;
    std::optional<qint64> sort;
    std::optional<QString> icon;
    std::optional<QString> userid;
    std::optional<qint64> editable;
    std::optional<qint64> parentid;
    std::optional<qint64> level = 1;
    std::optional<std::vector<Category>> subList;
    std::optional<qint64> bookId;

    // Absent for an absent or empty map, or one without "id".
    static std::optional<Category> fromJson(const Json &m);
    Json toJson() const override;
    QVariant dbID() const override { return id ? QVariant(*id) : QVariant(); }

    bool isParent() const;
    bool addSubCategory(const Category &sub);
    // The two-level tree of a flat list: the parents in list order, each with its children (level
    // 2 rows naming it) in list order. Rows that are neither are left out.
    static QList<Category> nestList(const QList<Category> &flat);
    int getSubListCount() const;
    QString toString() const;
};

