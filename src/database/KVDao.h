#pragma once
#include "bean/KeyValue.h"
#include "database/BaseDao.h"

// Cached key and value rows (such as the book-cover names under DBKVKeys::KEY_BOOK_COVERS).
class KVDao : public BaseDao<KeyValue> {
public:
    QString getTableName() const override { return QStringLiteral("key_value"); }
    QString getPKName() const override { return QStringLiteral("key"); }
    std::optional<KeyValue> parseFromDB(const DbRow &row) const override { return dao_detail::readRow<KeyValue>(row, "key_value"); }
};

namespace DBKVKeys {
inline const QString KEY_BOOK_COVERS = QStringLiteral("book_covers");
}
