#pragma once
#include "database/TableAccess.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

// The bill and account rows the balance rules work on: the stored row of "user_bill" or
// "user_asset" with typed access to the few fields the rules read and write. The row keeps
// every other column as it was, so writing it back loses nothing.
namespace balance {

// Bill types the balance rules know.
namespace bill_type {
constexpr int kSpend = 0;
constexpr int kIncome = 1;
constexpr int kTransfer = 2;
constexpr int kRepayment = 3;
constexpr int kDebtCollected = 4;
constexpr int kReimbursable = 5;
constexpr int kDebtBorrowed = 6;
constexpr int kLoanLent = 7;
constexpr int kDebtRepaid = 9;
constexpr int kInterestPaid = 10;
constexpr int kInterestReceived = 11;
constexpr int kRefund = 20;
} // namespace bill_type

constexpr int kAssetStypeDebt = 51;
constexpr int kAssetStypeLoan = 52;

// Reads a JSON value as an integer the way rows and server maps hold ids: a number, a decimal
// text, or missing/null (the fallback).
qint64 jsonInt(const nlohmann::ordered_json &v, qint64 fallback);
double jsonDouble(const nlohmann::ordered_json &v, double fallback);

class BillRow {
public:
    BillRow() : m_row(DbRow::object()) {}
    explicit BillRow(DbRow row);

    const DbRow &row() const { return m_row; }
    DbRow &row() { return m_row; }

    qint64 id() const { return intField("id", -1); }
    int type() const { return int(intField("type", 0)); }
    double money() const { return doubleField("money", 0.0); }
    int status() const { return int(intField("status", 0)); }
    qint64 assetId() const { return intField("assetid", -1); }
    qint64 fromId() const { return intField("fromid", -1); }
    qint64 targetId() const { return intField("targetid", -1); }
    qint64 time() const { return intField("time", -1); }
    QString userId() const;
    QString descinfo() const;

    void setInt(const char *key, qint64 v) { m_row[key] = v; }
    void setMoney(double v) { m_row["money"] = v; }
    void setStatus(int v) { m_row["status"] = v; }
    void setText(const char *key, const std::optional<QString> &v);

    // The extra data as a map (empty when the bill has none).
    nlohmann::ordered_json extra() const;
    void setExtra(const nlohmann::ordered_json &extra);

    double transfee() const;  // fee > 0, coupon < 0, 0 when none
    int flag() const;
    std::optional<double> currencyTargetValue() const;  // "tv" of the currency data, when the bill has some
    bool hasCurrencyExtra() const;

    bool hasBaoxiaoed() const;
    double getBaoXiaoedMoney() const;

    // Refund links.
    bool hasRefunded() const;
    // (refund bill id, refunded amount) in their order: the older single refund alone when it
    // holds one, else the refund map.
    QList<std::pair<qint64, double>> refunds() const;
    qint64 refundSourceId() const;  // -1 when none
    // Takes one refund off this (source) bill; false when there was nothing to take off.
    bool removeRefund(qint64 refundBillId);

    // The debt or loan asset and the money account of a debt bill (-1 for other types).
    qint64 getDebtCurrentAssetId() const;
    qint64 getDebtAboutAssetId() const;

private:
    qint64 intField(const char *key, qint64 fallback) const;
    double doubleField(const char *key, double fallback) const;

    DbRow m_row;
};

class AssetRow {
public:
    AssetRow() : m_row(DbRow::object()) {}
    explicit AssetRow(DbRow row);

    const DbRow &row() const { return m_row; }

    qint64 id() const { return jsonInt(value("id"), -1); }
    QString userId() const;
    QString name() const;
    std::optional<QString> currency() const;
    double money() const { return jsonDouble(value("money"), 0.0); }
    void setMoney(double v);
    int type() const { return int(jsonInt(value("type"), 0)); }
    int stype() const { return int(jsonInt(value("stype"), 0)); }
    int status() const { return int(jsonInt(value("status"), 0)); }
    qint64 lastPayTime() const { return jsonInt(value("lastpaytime"), -1); }
    void setLastPayTime(qint64 t) { m_row["lastpaytime"] = t; }

    // Debt and loan details ("loan" column); none when the account has none.
    bool hasLoanInfo() const;
    double loanMoney() const;
    double loanTotalPay() const;
    void setLoan(double money, double totalPay);

private:
    nlohmann::ordered_json value(const char *key) const;
    nlohmann::ordered_json loan() const;

    DbRow m_row;
};

// The payload of the account and bill events: the stored row as a map, so a listener can read
// it without knowing this file.
QVariant eventPayload(const DbRow &row);

} // namespace balance
