#pragma once
#include "bean/Bill.h"

// One preview bill of an import, with the category name the source file gave it.
class ImportBill : public Bill {
public:
    std::optional<QString> catename;
    static ImportBill fromJson(const Json &m);
};

// The file an import pack came from.
class ImportPackInfo {
public:
    std::optional<QString> name;
    static std::optional<ImportPackInfo> fromJson(const Json &m);
};

// A program whose export files the server can read.
class ImportPlatform {
public:
    std::optional<QString> name;
    std::optional<QString> icon;
    std::optional<qint64> id;
    static ImportPlatform fromJson(const Json &m);
};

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
