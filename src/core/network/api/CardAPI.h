/*
 * Declares the card requests, each returning a task with the parsed answer.
 */
#pragma once
#include "core/network/parser/RecordParsers.h"

#include <QCoroTask>

// Module "usercard": the card notebook.
class CardAPI {
public:
    QCoro::Task<APIResult<QList<Card>>> list(const QString &uid);
    QCoro::Task<APIResult<Card>> submit(const QString &uid, const nlohmann::ordered_json &card);
    QCoro::Task<APIResult<Card>> deleteCard(const QString &uid, qint64 cardId);
    // cardIds is sent in the order given; no sorting or removal of duplicates takes place before
    // the request.
    QCoro::Task<APIResult<NoData>> reorder(const QString &uid, const QList<qint64> &cardIds);
};
