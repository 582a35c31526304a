#include "core/cycle/PlanStore.h"

#include "core/kv/KV.h"
#include "database/InstallmentDao.h"
#include "database/RepeatTaskDao.h"

namespace plan_store {

QString installmentOrderColumn(qint64 column)
{
    switch (column) {
    case 1: return QStringLiteral("status");
    case 2: return QStringLiteral("totalmoney");
    case 3: return QStringLiteral("money");
    case 4: return QStringLiteral("starttime");
    default: return QStringLiteral("createtime");
    }
}

QString repeatTaskOrderColumn(qint64 column)
{
    switch (column) {
    case 1: return QStringLiteral("status");
    case 2: return QStringLiteral("count");
    case 3: return QStringLiteral("type");
    default: return QStringLiteral("createtime");
    }
}

SortFilter readSort(const QString &key)
{
    return SortFilter::parse(KV::getUserString(key).value_or(QString()));
}

void saveSort(const QString &key, const SortFilter &sort)
{
    KV::saveUserString(key, sort.getValue());
}

QList<Installment> listInstallments(const QString &userId, const SortFilter &sort)
{
    return InstallmentDao().listAll(QStringList{QStringLiteral("userid")}, {userId},
                                    QList<OrderByCol>{{installmentOrderColumn(sort.column), sort.ascSort}});
}

void replaceInstallments(const QString &userId, const QList<Installment> &list)
{
    const InstallmentDao dao;
    Savepoint sp;
    dao.deleteAll(QStringList{QStringLiteral("userid")}, {userId});
    dao.saveAll(list);
    sp.release();
}

QList<RepeatTask> listRepeatTasks(const QString &userId, const SortFilter &sort)
{
    return RepeatTaskDao().listAll(QStringList{QStringLiteral("userid")}, {userId},
                                   QList<OrderByCol>{{repeatTaskOrderColumn(sort.column), sort.ascSort}});
}

void replaceRepeatTasks(const QString &userId, const QList<RepeatTask> &list)
{
    const RepeatTaskDao dao;
    Savepoint sp;
    dao.deleteAll(QStringList{QStringLiteral("userid")}, {userId});
    dao.saveAll(list);
    sp.release();
}

} // namespace plan_store
