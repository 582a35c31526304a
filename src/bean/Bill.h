#pragma once
#include "bean/BillExtra.h"
#include "bean/Category.h"
#include "bean/IBean.h"

#include <QDateTime>
#include <memory>

class Asset;

// One bookkeeping entry. Types: 0 spend, 1 income, 2 transfer, 3 credit-card repayment,
// 4 debt collected, 5 reimbursable spend, 6 debt borrowed, 7 loan lent, 9 debt repaid,
// 10 interest paid, 11 interest received, 20 refund.
// Status: 1 synchronised, 2 changed locally, 0 deleted locally.
class Bill : public IBean {
public:
    std::optional<qint64> id;
    std::optional<QString> userid;
    std::optional<qint64> bookId;
    std::optional<qint64> type;
    std::optional<QString> remark;
    std::optional<double> money;
    std::optional<qint64> status;
    std::optional<qint64> cateid;
    std::optional<qint64> time;
    std::optional<qint64> createtime;
    std::optional<qint64> updatetime;
    std::optional<qint64> assetid = -1;
    std::optional<qint64> fromid;
    std::optional<qint64> targetid;
    std::optional<QString> descinfo;
    std::optional<Category> category;
    std::optional<BillExtra> extra;
    bool lastInGroup = false;
    std::optional<QString> fromact;
    std::optional<QString> targetact;
    std::optional<qint64> packId = -1;
    std::optional<QList<QString>> images;
    std::optional<qint64> platform = 0;
    std::optional<QString> userName;
    std::optional<QString> bookName;

    Bill() = default;
    ~Bill() override = default;
    Bill(const Bill &) = default;
    Bill &operator=(const Bill &) = default;
    // Declared, or the declared copy would stand in for every move (lists of bills grow by moves).
    Bill(Bill &&) noexcept = default;
    Bill &operator=(Bill &&) noexcept = default;

    // A new local bill: fresh id, status 2, created and updated now.
    static Bill newInstance(const std::optional<QString> &userId, qint64 type, const std::optional<QString> &remark,
                            double money, qint64 timeSec, const std::optional<QList<QString>> &images);

    // Reads the server's JSON and the rows of user_bill; an absent map gives an absent bill.
    static std::optional<Bill> fromJson(const Json &m);
    Json toJson() const override;
    Json toDbJson() const override;
    QVariant dbID() const override { return id ? QVariant(*id) : QVariant(); }

    // Bills are equal when their ids are.
    bool operator==(const Bill &other) const { return id == other.id; }

    static QString getBillTitle(std::optional<qint64> type, bool withCategory,
                                const std::optional<Category> &category = std::nullopt);
    QString getTitle(bool withCategory = true) const;
    bool isAllSpend() const { return type == 0 || type == 10; }
    bool isAllIncome() const { return type == 1 || type == 11; }
    static bool isAllTransfer(std::optional<qint64> type) { return type == 2 || type == 3; }
    bool canRefund() const { return type == 0; }
    static bool isOtherUserBill(const Bill *bill);
    bool hasImages() const { return images && !images->isEmpty(); }

    void setFlag(qint64 flag);
    bool isNotCount() const;
    bool isNotBudget() const;
    void setFeeOrCoupon(double value);
    void setCurrencyExtra(const std::optional<CurrencyExtra> &currency);

    void markBaoxiao(const Asset *asset, const std::optional<QDateTime> &date, std::optional<double> money);
    void markUnBaoxiao();
    bool hasBaoxiaoed() const;
    bool hasCustomeBaoxiaoMoney() const;
    double getBaoXiaoedMoney() const;
    qint64 getBaoxiaoAssetId() const;

    bool hasRefunded() const;
    double getTotalRefundMoney() const;
    // Takes the refund links of other (a spend's refunds, a refund's source bill) in place of its own.
    void takeRefundLinks(const Bill &other);
    double getTotalRefundMoneyForStat() const;

    double getBillTotalMoney() const;
    double getMoneyInBase() const;
    double getTransFeeForStat() const;

    void setAsset(const Asset *asset);
    void setTransfer(const Asset &from, const Asset &to);
    void setDebtCurrentAsset(const Asset *asset);
    void setDebtAboutAsset(const Asset *asset);
    qint64 getDebtCurrentAssetId() const;
    qint64 getDebtAboutAssetId() const;

    // The address of one picture: keys starting with "http" stay as they are.
    static QString getImageUrls(const std::optional<QString> &key, bool thumbnail);
    static void sortByTime(QList<Bill> &bills);
    static void sortByTime(QList<std::shared_ptr<Bill>> &bills);
    static void sortByMoney(QList<Bill> &bills);
    static void sortByMoney(QList<std::shared_ptr<Bill>> &bills);

protected:
    Json toMap() const;
    BillExtra &ensureExtra();
    std::optional<qint64> *debtCurrentField();
    std::optional<qint64> *debtAboutField();
};

using BillPtr = std::shared_ptr<Bill>;

// The bills as shared records, each moved in, not copied.
QList<BillPtr> toBillPtrs(QList<Bill> bills);
