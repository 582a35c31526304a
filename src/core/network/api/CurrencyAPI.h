/*
 * Declares the single request that yields the currencies for a user.
 */
#pragma once
#include "core/network/parser/RecordParsers.h"

#include <QCoroTask>

class CurrencyAPI {
public:
    QCoro::Task<APIResult<QList<Currency>>> list(const QString &uid);
};
