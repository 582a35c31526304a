/*
 * Ties RepeatTask to the table user_repeattask by overriding two BaseDao methods, the table name
 * and the row parser.
 */
#pragma once
#include "bean/RepeatTask.h"
#include "database/BaseDao.h"

// The cached repeating bills.
class RepeatTaskDao : public BaseDao<RepeatTask> {
public:
    QString getTableName() const override { return QStringLiteral("user_repeattask"); }
    std::optional<RepeatTask> parseFromDB(const DbRow &row) const override { return dao_detail::readRow<RepeatTask>(row, "user_repeattask"); }
};
