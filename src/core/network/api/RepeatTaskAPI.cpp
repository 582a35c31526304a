/*
 * Turns each operation on a user's repeating tasks into one request to a single module and pairs
 * it with a reply parser. Submit and toggle share a parser, so both give back the task and any
 * bills that came with it.
 */
#include "core/network/api/RepeatTaskAPI.h"

#include "bean/filter/SortFilter.h"
#include "core/network/CommonRequest.h"
#include "core/network/api/BillAPI.h"

using Json = nlohmann::ordered_json;

namespace {
using json_utils::dump;
const QString kRepeatTask = QStringLiteral("repeat_task");
} // namespace

QCoro::Task<APIResult<QList<RepeatTask>>> RepeatTaskAPI::list(const QString &uid, const SortFilter &sort)
{
    // Asks for page 0. A reply without a "list" array throws instead of reading as "no tasks"; an
    // empty array does mean none.
    return postRequest(CommonRequest::toUser(kRepeatTask, QStringLiteral("list"), uid)
                           .pageIndex(0)
                           .param(QStringLiteral("flts"), request_util::sortFlts(sort)),
                       RepeatTaskListParser(uid));
}

QCoro::Task<APIResult<RepeatTaskSubmitBean>> RepeatTaskAPI::submit(const QString &uid, const Json &task)
{
    return postRequest(CommonRequest::toUser(kRepeatTask, QStringLiteral("submit"), uid).value(dump(task)),
                       RepeatTaskSubmitParser());
}

QCoro::Task<APIResult<RepeatTaskSubmitBean>> RepeatTaskAPI::toggle(const QString &uid, qint64 taskId)
{
    // Just the id is sent, not a wanted state, so the task in the reply is what tells the new
    // state.
    return postRequest(CommonRequest::toUser(kRepeatTask, QStringLiteral("toggle"), uid).dataId(taskId),
                       RepeatTaskSubmitParser());
}

QCoro::Task<APIResult<NoData>> RepeatTaskAPI::deleteTask(const QString &uid, qint64 taskId)
{
    return postRequest(CommonRequest::toUser(kRepeatTask, QStringLiteral("delete"), uid).dataId(taskId),
                       EmptyParser());
}
