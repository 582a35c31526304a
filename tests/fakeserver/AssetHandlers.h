#pragma once
// The account actions of the server kept by the test: the account list of each status, saving
// (with the balance-correction bill of "withdiff"), delete, hide/show, reorder, the type and bank
// lists, and the bills of one account page by page. attach() puts them in front of the server's
// own handling.
#include "core/balance/AssetDataHelper.h"
#include "core/balance/MoneyMath.h"
#include "core/balance/RefundMovements.h"
#include "fakeserver/FakeServer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

class AssetHandlers {
public:
    using json = nlohmann::ordered_json;

    explicit AssetHandlers(FakeServer &server) : m_server(server) {}

    json assets = json::array();    // every account, with "userid" and "status"
    json types = json::array();     // AssetTypeWrapper rows
    json banks = json::array();     // Bank rows
    json bills = json::array();     // bills answered by "bill/listbyasset"
    int pageSize = 50;
    qint64 nextAssetId = 900001;
    qint64 nextBillId = 170000000000000001;
    // When set, the next answer of that action ("asset/list", "asset/submit", ...) is this error.
    std::map<std::string, qint64> failNext;
    QList<QList<qint64>> reorders;

    static json asset(qint64 id, const char *name, double money, const char *uid, qint64 type = 1, qint64 stype = 11,
                      qint64 status = 0)
    {
        json a = json::object();
        a["id"] = id;
        a["userid"] = uid;
        a["name"] = name;
        a["icon"] = "";
        a["color"] = "";
        a["money"] = money;
        a["incount"] = 1;
        a["type"] = type;
        a["stype"] = stype;
        a["status"] = status;
        a["sort"] = 0;
        a["createtime"] = qint64(1700000000) + id % 1000;
        a["lastpaytime"] = -1;
        a["currency"] = "CNY";
        return a;
    }
    static json credit(qint64 stateDay, qint64 payDay, double limit, qint64 stateIn = 0)
    {
        json c = json::object();
        c["statedate"] = stateDay;
        c["paydate"] = payDay;
        c["limit"] = limit;
        c["statein"] = stateIn;
        return c;
    }
    static json type(const char *name, qint64 t, qint64 stype)
    {
        json ty = json::object();
        ty["icon"] = "asset_type_" + std::to_string(stype); // answered as a picture of the server
        ty["name"] = name;
        ty["type"] = t;
        ty["stype"] = stype;
        ty["c"] = "#3792FA";
        json w = json::object();
        w["name"] = name;
        w["type"] = ty.dump();
        return w;
    }
    static json heading(const char *name)
    {
        json w = json::object();
        w["name"] = name;
        w["type"] = nullptr;
        return w;
    }
    static json bank(const char *name, const char *name2 = nullptr, const char *name3 = nullptr)
    {
        json b = json::object();
        b["icon"] = std::string("bank_") + name;
        b["name"] = name;
        b["c"] = "#C00000";
        if (name2)
            b["name2"] = name2;
        if (name3)
            b["name3"] = name3;
        return b;
    }
    // The usual types: a heading, cash, a debit card (needs a bank), a credit card, an e-wallet.
    void seedTypes()
    {
        types = json::array({heading("资金"), type("现金", 1, 11), type("储蓄卡", 1, 12), type("信用卡", 2, 21),
                             type("微信钱包", 3, 31)});
        banks = json::array({bank("招商银行", "CMB"), bank("工商银行", "ICBC"), bank("建设银行", nullptr, "CCB")});
    }

    json *findAsset(qint64 id)
    {
        for (json &a : assets)
            if (FakeServer::intOf(a, "id", 0) == id)
                return &a;
        return nullptr;
    }

    void attach()
    {
        m_server.addHandler([this](const FakeServer::Request &r) { return handle(r); });
        // The answers name these accounts (the export's account columns).
        m_server.setAccountLookup([this](qint64 id) -> const json * { return findAsset(id); });
    }

    // When set, bills synchronised through "bill/syncall" or "bill/list" move the balances of
    // their accounts by the program's own rules (follow, giveBack): an edited bill first gives
    // back what its stored copy moved, a deleted bill gives it back, and a deleted spend also what
    // its refunds brought in. Attach before the server answers those actions.
    void followBills()
    {
        m_listStored = true;
        m_following = true;
        if (m_followAttached)
            return;
        m_followAttached = true;
        m_server.addHandler([this](const FakeServer::Request &r) -> std::optional<FakeServer::Handled> {
            if (!m_following)
                return std::nullopt;
            const QString key = r.ctrlAct();
            json changes, deleted;
            if (key == QLatin1String("bill/syncall")) {
                const json v = json::parse(r.field(QStringLiteral("v")).toStdString(), nullptr, false);
                const json b = v.is_object() ? v.value("bills", json::object()) : json::object();
                if (b.contains("changelist") && b["changelist"].is_string())
                    changes = json::parse(b["changelist"].get<std::string>(), nullptr, false);
                deleted = b.value("dellist", json::array());
            } else if (key == QLatin1String("bill/list")) {
                changes = json::parse(r.field(QStringLiteral("changelist")).toStdString(), nullptr, false);
                deleted = json::parse(r.field(QStringLiteral("dellist")).toStdString(), nullptr, false);
            } else {
                return std::nullopt;
            }
            const json &store = m_server.bills();
            auto stored = [&](qint64 id) -> const json * {
                auto it = store.find(std::to_string(id));
                return it == store.end() ? nullptr : &*it;
            };
            if (changes.is_array())
                for (const json &b : changes)
                    if (b.is_object())
                        follow(stored(FakeServer::intOf(b, "id", 0)), b);
            if (deleted.is_array()) {
                // Each deleted bill gives back once, even when its spend goes in the same list.
                std::set<qint64> given;
                for (const json &d : deleted) {
                    const qint64 id = balance::jsonInt(d, 0);
                    const json *bill = stored(id);
                    if (!bill || !given.insert(id).second)
                        continue;
                    giveBack(*bill);
                    // The server deletes a spend's refunds with it: each takes out what the spend
                    // recorded as refunded (or what it brought in converted), as the program does.
                    QHash<qint64, double> recorded;
                    for (const auto &[refundId, amount] : balance::BillRow(*bill).refunds())
                        recorded.insert(refundId, amount);
                    QList<qint64> refunds = m_server.refundsOf(id);
                    for (auto it = recorded.cbegin(); it != recorded.cend(); ++it)
                        if (!refunds.contains(it.key()))
                            refunds << it.key();
                    for (qint64 refundId : refunds)
                        if (const json *refund = stored(refundId); refund && given.insert(refundId).second) {
                            const balance::BillRow row(*refund);
                            add(row.assetId(), -refundValue(row, recorded.value(refundId, row.money())));
                        }
                }
            }
            return std::nullopt; // the server stores the bills as usual
        });
    }

    // Back to balances that synchronised bills do not move, and "bill/listbyasset" answering
    // only `bills`.
    void stopFollowingBills()
    {
        m_following = false;
        m_listStored = false;
    }

    std::optional<FakeServer::Handled> handle(const FakeServer::Request &r)
    {
        const std::string key = r.ctrlAct().toStdString();
        static const std::set<std::string> mine{"asset/list", "asset/submit", "asset/delete", "asset/visible",
                                                "asset/reorder", "asset/typelist", "asset/banklist",
                                                "bill/listbyasset"};
        if (!mine.count(key))
            return std::nullopt;
        if (auto f = FakeServer::Handled::takeFailure(failNext, key, QStringLiteral("出错了")))
            return f;
        const std::string uid = r.field(QStringLiteral("uid")).toStdString();
        if (key == "asset/list") {
            const qint64 status = r.field(QStringLiteral("status")).toLongLong();
            json list = json::array();
            for (const json &a : assets)
                if (a.value("userid", std::string()) == uid && FakeServer::intOf(a, "status", 0) == status)
                    list.push_back(a);
            return FakeServer::Handled::list(list);
        }
        if (key == "asset/typelist")
            return FakeServer::Handled::list(types);
        if (key == "asset/banklist")
            return FakeServer::Handled::list(banks);
        if (key == "asset/submit") {
            json a = json::parse(r.field(QStringLiteral("v")).toStdString(), nullptr, false);
            FakeServer::Handled h;
            if (!a.is_object()) {
                h.ec = 400;
                return h;
            }
            a["userid"] = uid;
            json bill = nullptr;
            json *stored = a.contains("id") && a["id"].is_number_integer() ? findAsset(a["id"].get<qint64>()) : nullptr;
            if (stored) {
                const double before = FakeServer::moneyOf(*stored, "money");
                const double after = FakeServer::moneyOf(a, "money");
                if (r.field(QStringLiteral("withdiff")) == QLatin1String("1") && before != after) {
                    bill = json::object();
                    bill["id"] = nextBillId++;
                    bill["userid"] = uid;
                    bill["bookid"] = r.field(QStringLiteral("bookid")).toLongLong();
                    bill["type"] = after > before ? 1 : 0;
                    bill["money"] = std::abs(after - before);
                    bill["remark"] = "余额矫正";
                    const qint64 now = QDateTime::currentSecsSinceEpoch();
                    bill["time"] = now;
                    bill["createtime"] = now;
                    bill["updatetime"] = now;
                    bill["status"] = 1;
                    bill["assetid"] = a["id"];
                    bill["fromid"] = -1;
                    bill["targetid"] = -1;
                    bill["cateid"] = -1;
                    bills.push_back(bill);
                    // One of the user's bills: the month list of its book shows it as well.
                    m_server.bills()[std::to_string(bill["id"].get<qint64>())] = bill;
                    m_stored.insert(bill["id"].get<qint64>());
                }
                *stored = a;
            } else {
                a["id"] = nextAssetId++;
                a["createtime"] = FakeServer::nowSec();
                a["status"] = 0;
                assets.push_back(a);
            }
            h.data = json::object();
            h.data["asset"] = a;
            if (!bill.is_null())
                h.data["bill"] = bill;
            return h;
        }
        if (key == "asset/delete") {
            const qint64 id = r.field(QStringLiteral("did")).toLongLong();
            json next = json::array();
            for (const json &a : assets)
                if (FakeServer::intOf(a, "id", 0) != id)
                    next.push_back(a);
            assets = next;
            dropBillsOf(uid, id);
            return FakeServer::Handled{};
        }
        if (key == "asset/visible") {
            if (json *a = findAsset(r.field(QStringLiteral("did")).toLongLong()))
                (*a)["status"] = FakeServer::intOf(*a, "status", 0) == 0 ? 2 : 0;
            return FakeServer::Handled{};
        }
        if (key == "asset/reorder") {
            const json ids = json::parse(r.field(QStringLiteral("v")).toStdString(), nullptr, false);
            QList<qint64> order;
            qint64 pos = 0;
            if (ids.is_array())
                for (const json &id : ids) {
                    order << id.get<qint64>();
                    if (json *a = findAsset(id.get<qint64>()))
                        (*a)["sort"] = pos;
                    ++pos;
                }
            reorders << order;
            return FakeServer::Handled{};
        }
        // bill/listbyasset
        const qint64 did = r.field(QStringLiteral("did")).toLongLong();
        const int page = r.field(QStringLiteral("page")).toInt();
        std::vector<json> mineBills;
        const auto ofAsset = [did](const json &b) {
            // Bills the program sent may carry null ids.
            const auto is = [&](const char *key) { return b.contains(key) && b[key] == json(did); };
            return is("assetid") || is("fromid") || is("targetid");
        };
        // With followBills: the user's stored bills of the account, then those set here that the
        // store lacks (a stored bill that left the store was deleted).
        std::set<qint64> seen;
        for (const json &b : m_server.bills())
            if (m_listStored && b.contains("userid") && b["userid"] == json(uid) && ofAsset(b)) {
                mineBills.push_back(b);
                seen.insert(b["id"].get<qint64>());
            }
        for (const json &b : bills)
            if (ofAsset(b) && !seen.count(FakeServer::intOf(b, "id", 0)) &&
                (!m_listStored || !m_stored.count(FakeServer::intOf(b, "id", 0))))
                mineBills.push_back(b);
        std::stable_sort(mineBills.begin(), mineBills.end(), [](const json &a, const json &b) {
            return FakeServer::intOf(a, "time", 0) > FakeServer::intOf(b, "time", 0);
        });
        json list = json::array();
        for (size_t i = size_t(page) * pageSize; i < mineBills.size() && i < size_t(page + 1) * pageSize; ++i)
            list.push_back(mineBills[i]);
        auto h = FakeServer::Handled::list(list, mineBills.size() > size_t(page + 1) * pageSize);
        if (json *a = findAsset(did))
            h->data["asset"] = *a;
        return h;
    }

public:
    // The program's balance rules on the server's accounts. A bill stored or changed: what its
    // stored copy (`before`, when there is one) moved goes back and the bill moves its accounts;
    // a debt bill moves its debt or loan as well (a changed amount borrowed or lent by the
    // difference), and a new repayment moves the card's last repayment time forward.
    void follow(const json *before, const json &after)
    {
        using namespace balance::bill_type;
        const balance::BillRow now(after);
        const std::optional<balance::BillRow> old =
            before ? std::optional<balance::BillRow>(balance::BillRow(*before)) : std::nullopt;
        if (old)
            moveMoneyAccounts(*before, -1);
        moveMoneyAccounts(after, 1);
        const bool appendChanged = old && old->type() == now.type()
            && (now.type() == kDebtBorrowed || now.type() == kLoanLent)
            && old->getDebtCurrentAssetId() == now.getDebtCurrentAssetId();
        if (appendChanged) {
            moveDebt(now, std::fabs(old->money()));
        } else {
            if (old)
                takeBackFromDebt(*old);
            moveDebt(now, 0);
        }
        const bool transferChanged = old && old->fromId() >= 1 && old->targetId() > 0
            && (old->type() == kTransfer || old->type() == kRepayment);
        if (now.type() == kRepayment && !transferChanged)
            if (json *card = findAsset(now.targetId()); card && FakeServer::intOf(*card, "lastpaytime", -1) < now.time())
                (*card)["lastpaytime"] = now.time();
    }
    // A bill deleted (without its refunds, which go on their own): what it moved goes back.
    void giveBack(const json &bill)
    {
        moveMoneyAccounts(bill, -1);
        takeBackFromDebt(balance::BillRow(bill));
    }
    // Sign 1: a bill the server books (follow without a stored copy); -1: one it removes (giveBack).
    void move(const json &bill, double sign)
    {
        if (sign > 0)
            follow(nullptr, bill);
        else
            giveBack(bill);
    }
    // What a bill moves on its money accounts (sign -1: takes it back): a spend (0) and interest
    // paid (10) take from "assetid", an income (1) and interest received (11) add; a reimbursable
    // spend (5) takes from "assetid" and, once reimbursed, its share reaches "targetid"; a refund
    // (20) brings its money (or its converted value) into "assetid"; a transfer or repayment
    // (2, 3) takes money and fee from "fromid" and gives money (or the converted amount, or money
    // and coupon) to "targetid"; the debt bills move the account the money went through.
    void moveMoneyAccounts(const json &billJson, double sign)
    {
        using namespace balance::bill_type;
        const balance::BillRow bill(billJson);
        const double money = bill.money();
        switch (bill.type()) {
        case kSpend:
        case kInterestPaid:
            add(bill.assetId(), -sign * money);
            break;
        case kIncome:
        case kInterestReceived:
            add(bill.assetId(), sign * money);
            break;
        case kReimbursable:
            add(bill.assetId(), -sign * money);
            if (bill.hasBaoxiaoed())
                add(bill.targetId(), sign * bill.getBaoXiaoedMoney());
            break;
        case kRefund:
            add(bill.assetId(), sign * refundValue(bill, money));
            break;
        case kTransfer:
        case kRepayment: {
            const double fee = bill.transfee();
            add(bill.fromId(), -sign * balance::AssetDataHelper::get_transfer_from_asset_money(money, fee));
            add(bill.targetId(), sign * balance::AssetDataHelper::get_transfer_target_asset_money(
                                         bill.currencyTargetValue(), money, fee));
            break;
        }
        case kDebtCollected:
            add(bill.getDebtAboutAssetId(), sign * money);
            break;
        case kDebtRepaid:
            add(bill.getDebtAboutAssetId(), -sign * money);
            break;
        // By the size of their amount: the first bill of a new debt carries it signed as the debt.
        case kDebtBorrowed:
            add(bill.getDebtAboutAssetId(), sign * std::fabs(money));
            break;
        case kLoanLent:
            add(bill.getDebtAboutAssetId(), -sign * std::fabs(money));
            break;
        default:
            break;
        }
    }

private:
    // A deleted account takes the user's bills that exist only through it, as the program's
    // deletion does (no balance moves back): its debt bills, the interest bills naming it, and the
    // transfers and repayments from or to it; the user's other bills keep no link to it.
    void dropBillsOf(const std::string &uid, qint64 id)
    {
        using namespace balance::bill_type;
        json &store = m_server.bills();
        for (auto it = store.begin(); it != store.end();) {
            const balance::BillRow b(*it);
            if (b.userId().toStdString() != uid || FakeServer::intOf(*it, "status", 1) == 0) {
                ++it;
                continue;
            }
            const int t = b.type();
            const bool transfer = t == kTransfer || t == kRepayment;
            const bool goes = (b.assetId() == id && (t == kDebtCollected || t == kDebtBorrowed || t == kLoanLent
                                                     || t == kDebtRepaid))
                || (b.fromId() == id && (t == kInterestPaid || t == kInterestReceived || transfer))
                || (b.targetId() == id && transfer);
            if (goes) {
                it = store.erase(it);
                continue;
            }
            for (const char *column : {"assetid", "fromid", "targetid"})
                if (FakeServer::intOf(*it, column, -1) == id)
                    (*it)[column] = -1;
            ++it;
        }
    }
    void add(qint64 id, double amount)
    {
        if (json *a = id > 0 ? findAsset(id) : nullptr)
            (*a)["money"] = money_math::add(FakeServer::moneyOf(*a, "money"), amount);
    }
    // What a refund brings into its account: its converted value when it was entered in the
    // account's currency (an account without one holds the user's base currency), else `amount`.
    double refundValue(const balance::BillRow &refund, double amount)
    {
        const json *account = findAsset(refund.assetId());
        if (!account)
            return amount;
        json row = *account;
        if (!row.contains("currency") || !row["currency"].is_string() || row["currency"].get<std::string>().empty()) {
            const json &configs = m_server.userConfigs(QString::fromStdString(row.value("userid", std::string())));
            row["currency"] = configs.contains("basecur") && configs["basecur"].is_string() ? configs["basecur"]
                                                                                           : json("CNY");
        }
        return balance::RefundMovements::convertedValueIn(refund, balance::AssetRow(row)).value_or(amount);
    }
    void keepDebt(json &stored, const balance::AssetRow &debt)
    {
        stored["money"] = debt.money();
        const json loan = debt.row().value("loan", json());
        if (loan.is_string())
            stored["loan"] = json::parse(loan.get<std::string>(), nullptr, false);
    }
    // A debt bill on its debt or loan, as the program applies it (an amount borrowed or lent
    // changed from `oldAmount`).
    void moveDebt(const balance::BillRow &bill, double oldAmount)
    {
        using namespace balance::bill_type;
        const int type = bill.type();
        if (type != kDebtCollected && type != kDebtRepaid && type != kDebtBorrowed && type != kLoanLent)
            return;
        json *stored = findAsset(bill.getDebtCurrentAssetId());
        if (!stored)
            return;
        balance::AssetRow debt(*stored);
        balance::AssetDataHelper::handleDebtCurrentAssetData(type, std::fabs(bill.money()), &debt, oldAmount);
        keepDebt(*stored, debt);
    }
    // A debt bill deleted: its debt or loan as the program takes it back.
    void takeBackFromDebt(const balance::BillRow &bill)
    {
        using namespace balance::bill_type;
        const int type = bill.type();
        json *stored = findAsset(bill.getDebtCurrentAssetId());
        if (!stored)
            return;
        balance::AssetRow debt(*stored);
        const bool isDebt = debt.stype() == balance::kAssetStypeDebt;
        const bool isLoan = debt.stype() == balance::kAssetStypeLoan;
        // A debt holds at most 0, a loan at least 0.
        const auto capped = [&](double b) { return isDebt ? std::min(b, 0.0) : isLoan ? std::max(b, 0.0) : b; };
        if (type == kDebtCollected || type == kDebtRepaid) {
            const double money = bill.money();
            if (debt.hasLoanInfo() && (isDebt || isLoan)) {
                // The balance follows the loan data again, as a capped repayment cannot be
                // taken back by its money.
                const double totalPay = std::max(0.0, money_math::sub(debt.loanTotalPay(), money));
                const double loan = debt.loanMoney();
                debt.setMoney(capped(isDebt ? money_math::add(loan, totalPay) : money_math::sub(loan, totalPay)));
                debt.setLoan(loan, totalPay);
            } else if (isDebt || isLoan) {
                debt.setMoney(money_math::add(debt.money(), isDebt ? -money : money));
            }
        } else if (type == kDebtBorrowed || type == kLoanLent) {
            const double v = type == kDebtBorrowed ? std::fabs(bill.money()) : -std::fabs(bill.money());
            debt.setMoney(capped(money_math::add(debt.money(), v)));
            if (debt.hasLoanInfo())
                debt.setLoan(money_math::add(debt.loanMoney(), v), debt.loanTotalPay());
        } else {
            return;
        }
        keepDebt(*stored, debt);
    }

    FakeServer &m_server;
    std::set<qint64> m_stored; // correction bills put into the server's bills
    bool m_listStored = false;
    bool m_following = false;
    bool m_followAttached = false;
};
