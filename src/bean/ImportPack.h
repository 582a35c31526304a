#pragma once
#include "bean/Bill.h"
#include "bean/ImportBill.h"
#include "bean/ImportPackInfo.h"
#include "bean/ImportPlatform.h"

// One import: a preview of the bills it would create and what it would add.
class ImportPack {
public:
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<qint64> time;
    std::optional<qint64> count;
    std::optional<qint64> spendCount;
    std::optional<qint64> incomeCount;
    std::optional<qint64> transferCount;
    QList<QString> newAccounts;
    QList<QString> newSpendCates;
    QList<QString> newIncomeCates;
    QList<ImportBill> billList;
    std::optional<ImportPackInfo> info;

    // A wrong kind throws TypeError; an "id" text that is no integer throws FormatError.
    static ImportPack fromJson(const Json &m);
};
