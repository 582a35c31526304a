/*
 * Maps user_card rows to Card records and saves a list's order into them.
 */
#pragma once
#include "bean/Card.h"
#include "database/BaseDao.h"

// The bank cards of the card notebook.
class CardDao : public BaseDao<Card> {
public:
    QString getTableName() const override { return QStringLiteral("user_card"); }
    std::optional<Card> parseFromDB(const DbRow &row) const override { return dao_detail::readRow<Card>(row, "user_card"); }

    void reOrder(QList<Card> cards) const
    {
        // Positions become sort values from 0; the by-value parameter keeps the caller's cards
        // unchanged.
        for (qsizetype i = 0; i < cards.size(); ++i)
            cards[i].sort = qint64(i);
        saveAll(cards);
    }
};
