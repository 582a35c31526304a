#pragma once
#include <QString>

// One column of an ORDER BY.
struct OrderByCol {
    QString column;
    bool ascending = true;

    QString toString() const { return column + (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")); }
};
