/*
 * Builds the requests that list, submit and delete a user's instalment plans. Each names the
 * module, the action and the user, and goes to postRequest together with the parser for its reply.
 * No state is kept between calls.
 */
#include "core/network/api/InstallmentAPI.h"

#include "bean/filter/SortFilter.h"
#include "core/network/CommonRequest.h"
#include "core/network/api/BillAPI.h"

using Json = nlohmann::ordered_json;

namespace {
using json_utils::dump;
const QString kInstallment = QStringLiteral("installment");
} // namespace

QCoro::Task<APIResult<QList<Installment>>> InstallmentAPI::list(const QString &uid, const SortFilter &sort)
{
    // The parser needs uid as well: a returned plan that names another user fails the whole list.
    return postRequest(CommonRequest::toUser(kInstallment, QStringLiteral("list"), uid)
                           .param(QStringLiteral("flts"), request_util::sortFlts(sort)),
                       InstallmentListParser(uid));
}

QCoro::Task<APIResult<InstallmentSubmitBean>> InstallmentAPI::submit(const QString &uid, const Json &plan)
{
    return postRequest(CommonRequest::toUser(kInstallment, QStringLiteral("submit"), uid).value(dump(plan)),
                       InstallmentSubmitParser());
}

QCoro::Task<APIResult<NoData>> InstallmentAPI::deleteInstallment(const QString &uid, qint64 id)
{
    return postRequest(CommonRequest::toUser(kInstallment, QStringLiteral("delete"), uid).dataId(id),
                       EmptyParser());
}
