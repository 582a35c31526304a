/*
 * Lists, saves, deletes and reorders a user's cards, with one server request for each operation.
 * The BillAPI header is included only for request_util::idsText, which writes the id list for
 * reordering.
 */
#include "core/network/api/CardAPI.h"

#include "core/network/CommonRequest.h"
#include "core/network/api/BillAPI.h"

using Json = nlohmann::ordered_json;

namespace {
using json_utils::dump;
const QString kCard = QStringLiteral("usercard");
} // namespace

QCoro::Task<APIResult<QList<Card>>> CardAPI::list(const QString &uid)
{
    // The parser is given the user id as well as the request.
    return postRequest(CommonRequest::toUser(kCard, QStringLiteral("mycards"), uid), CardListParser(uid));
}

QCoro::Task<APIResult<Card>> CardAPI::submit(const QString &uid, const Json &card)
{
    return postRequest(CommonRequest::toUser(kCard, QStringLiteral("submit"), uid).value(dump(card)),
                       CardParser());
}

QCoro::Task<APIResult<Card>> CardAPI::deleteCard(const QString &uid, qint64 cardId)
{
    // The answer to a deletion is parsed as a card, not as an empty reply, so callers receive a
    // Card.
    return postRequest(CommonRequest::toUser(kCard, QStringLiteral("delete"), uid).dataId(cardId),
                       CardParser());
}

QCoro::Task<APIResult<NoData>> CardAPI::reorder(const QString &uid, const QList<qint64> &cardIds)
{
    // The position in the list carries the new order, so cardIds must already be sorted as wanted.
    return postRequest(CommonRequest::toUser(kCard, QStringLiteral("reorder"), uid).value(request_util::idsText(cardIds)),
                       EmptyParser());
}
