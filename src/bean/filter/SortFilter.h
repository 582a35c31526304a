#pragma once
#include "bean/filter/BaseFilter.h"

// A sort column and direction, written "column,1" (ascending) or "column,0".
class SortFilter : public BaseFilter {
public:
    SortFilter(qint64 column = 0, bool ascSort = false) : column(column), ascSort(ascSort) {}
    qint64 column;
    bool ascSort;

    // Reads what getValue wrote; anything else gives column 0, descending.
    static SortFilter parse(const QString &text);
    QString getKey() const override { return QStringLiteral("sort"); }
    std::optional<QString> getValue() const override;
};
