#pragma once
#include <QList>
#include <QString>
#include <optional>

// One part of a list request: a key and a value text of the "flts" parameter; the data-access
// objects read the same filters for local queries.
class BaseFilter {
public:
    virtual ~BaseFilter() = default;
    virtual QString getKey() const = 0;
    virtual std::optional<QString> getValue() const = 0;

    // The JSON text of "flts": keys in order of first use, later values replacing earlier
    // ones; absent filters and absent values are skipped. All values are JSON strings.
    static QString buildFilterParams(const QList<const BaseFilter *> &filters);
};
