/*
 * Models one node of a category tree, with shared pointers to its children and the amounts it
 * inherits; the category's type decides which total is the node's value.
 */
#pragma once
#include "bean/BaseStat.h"
#include "bean/Category.h"

#include <memory>
#include <vector>

class CategoryStat : public BaseStat {
public:
    std::optional<Category> category;
    // Null items of the reply stay null.
    std::optional<std::vector<std::shared_ptr<CategoryStat>>> sublist;
    std::optional<double> selfvalue = 0.0;

    static std::shared_ptr<CategoryStat> fromJson(const Json &m);
    Json toJson() const { return Json::object(); }
    bool isSpend() const { return category && category->type == 0; }
    // A node without a category takes the income branch, since isSpend is then false.
    double getValue() const { return isSpend() ? spendWithFee() : incomeWithBaoxiao(); }
    void addSelfValue(double v) { selfvalue = selfvalue.value_or(0) + v; }
    bool hasSubList() const { return sublist && !sublist->empty(); }
};
