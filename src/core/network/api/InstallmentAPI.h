/*
 * Declares stateless coroutine calls that list, submit and delete one user's instalment plans; a
 * submit can also bring back the bills made for the plan.
 */
#pragma once
#include "core/network/parser/RecordParsers.h"

#include <QCoroTask>

class SortFilter;

// Modules "installment", "repeat_task" and "import".
class InstallmentAPI {
public:
    QCoro::Task<APIResult<QList<Installment>>> list(const QString &uid, const SortFilter &sort);
    QCoro::Task<APIResult<InstallmentSubmitBean>> submit(const QString &uid, const nlohmann::ordered_json &plan);
    QCoro::Task<APIResult<NoData>> deleteInstallment(const QString &uid, qint64 id);
};
