#pragma once
#include "bean/Asset.h"
#include "bean/Bill.h"
#include "bean/Book.h"
#include "bean/Category.h"
#include "bean/CurrencyValue.h"
#include "ui/bill/VNotifier.h"
#include "ui/category/ChooseCategoryNotifier.h"
#include "ui/image/FileItem.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <optional>

class ImagePanelWidget;

// How the bill editor is opened.
struct SubmitBillArgs {
    int initType = 0;
    std::optional<Bill> editBill;
    std::optional<QDateTime> billTime;
    std::optional<qint64> initAssetId;
    std::optional<qint64> transferInAssetId;
};

// The bill editor's state and save flow, shared by all of its views: what is typed, chosen and
// switched on, the checks of a save, the bill it fills, the one-transaction write with the
// balance changes, the events and the reset for the next bill.
class SubmitBillState : public QObject {
    Q_OBJECT
public:
    explicit SubmitBillState(SubmitBillArgs args, QObject *parent = nullptr);

    // Shared holders, alive while the editor is open.
    VNotifier<std::optional<Book>> selectBook;
    VNotifier<QString> money{QStringLiteral("0")};
    VNotifier<int> billType{0};
    VNotifier<QString> feeValue{QStringLiteral("0")};
    VNotifier<QString> couponValue{QStringLiteral("0")};
    VNotifier<bool> feeCheck{false};
    VNotifier<bool> couponCheck{false};
    DateNotifier date;
    ImageCheckNotifier imageCheck{false};
    BillFlagNotifier billFlag{0};
    ChooseCategoryNotifier spendCategories;
    ChooseCategoryNotifier incomeCategories;
    ChooseCategoryNotifier &chooseCategory(qint64 cateType) { return cateType == 1 ? incomeCategories : spendCategories; }

    const std::optional<Asset> &outAsset() const { return m_outAsset; }
    const std::optional<Asset> &inAsset() const { return m_inAsset; }
    void setOutAsset(const std::optional<Asset> &a);
    void setInAsset(const std::optional<Asset> &a);
    const std::optional<CurrencyValues> &currencyValues() const { return m_currency; }
    void refreshCurrency(const std::optional<CurrencyValues> &values);

    const SubmitBillArgs &args() const { return m_args; }
    bool isEdit() const { return m_editBill.has_value(); }
    const std::optional<Bill> &editBill() const { return m_editBill; }
    int initType() const { return m_initType; }
    std::optional<qint64> bookId() const { return m_bookId; }
    QString remark() const { return m_remark; }
    void setRemark(const QString &r) { m_remark = r; }
    bool isRepayment() const { return m_isRepayment; }
    void setRepayment(bool on) { m_isRepayment = on; }

    // The bill's pictures as the editor holds them; the picture panel, once built, owns the list
    // and a save takes the panel's.
    const QList<FileItemPtr> &images() const { return m_images; }
    void setImages(const QList<FileItemPtr> &images) { m_images = images; }
    void setImagePanel(ImagePanelWidget *panel);
    // The panel's list taken over; false (with the toast) while a picture is not uploaded.
    bool takePanelImages();

    // Per-user switches, read once at opening.
    bool assetOpen() const { return m_assetOpen; }
    bool timeOpen() const { return m_timeOpen; }
    bool flagOpen() const { return m_flagOpen; }
    void setFlagOpen(bool on) { m_flagOpen = on; }
    bool couponOpen() const { return m_couponOpen; }
    bool imageOpen() const { return m_imageOpen; }
    bool showAsset() const;

    // Type tabs: titles and the index to start on.
    QStringList tabTitles() const { return m_tabTitles; }
    int startIndex() const { return m_startIndex; }
    static int typeOfTab(int index) { return index == 1 ? 1 : index == 2 ? 2 : 0; }
    void onBillTypeChanged(int type);
    // Switch the fee or coupon entry off; the keypad goes back to the amount.
    void closeFee();
    void closeCoupon();
    void hideFeeAndCoupon();

    // Amounts.
    double getTotalMoney() const;
    double getFeeOrCoupon() const;
    // Conversion values of the bill as it stands, in the given source currency.
    CurrencyValues newCurrencyValues(const std::optional<QString> &symbol) const;
    bool feeShown() const { return billType.value() == 2 || billType.value() == 3; }
    // An edited bill that carries a coupon shows it whatever the coupon switch says, so the
    // coupon is seen, can be changed, and is not dropped by a save.
    bool couponShown() const { return (m_couponOpen || m_editHasCoupon) && billType.value() != 1; }

    // Accounts.
    void onSetAsset(const std::optional<Asset> &asset, bool isInit = false);
    void chooseAssetFromSheet(const std::optional<Asset> &asset);
    bool canChangeAsset() const;
    void loadAssetByChooseCategory(const std::optional<Category> &category);
    bool assetChosen() const { return m_assetChosen; }

    // Date chosen in the date sheet.
    void onDatePicked(const QDateTime &t);
    QString printDate(const QDateTime &t) const;

    // The keypad's save keys. False when a check stopped the save (or one is running).
    bool onSave(bool isMore);
    bool isSaving() const { return m_saving; }
    // The bill stored by the last save.
    const std::optional<Bill> &lastSaved() const { return m_lastSaved; }

    // Puts a conversion's result into the amount, fee and coupon texts.
    void onSetCurrency(const CurrencyValues &values);

signals:
    void assetsChanged();
    void currencyChanged();
    // The keypad must show this text (after a reset, a conversion or the fee or coupon entry closing).
    void keypadTextRequested(const QString &text);
    // A save needs a conversion first; the view opens the dialog.
    void currencyConvertRequested();
    void closeRequested();
    void resetDone();

private:
    void setupTabs();
    void loadInitAsset(qint64 id);
    void loadInitBook();
    bool checkCurrency();
    bool saveSpendOrIncome(bool isMore, double total);
    bool saveTransfer(bool isMore, double total);
    bool checkFeeLimits(double total, double feeOrCoupon);
    void handleBillData(Bill &bill, bool isEdit, double feeOrCoupon, double total,
                        const std::optional<CurrencyExtra> &currency);
    bool write(Bill &bill);
    void afterSaveBill(bool isMore, const Bill &bill);
    void resetAllState();
    void reloadAssets();

    SubmitBillArgs m_args;
    std::optional<Bill> m_editBill;
    int m_initType = 0;
    std::optional<qint64> m_bookId;
    std::optional<Asset> m_initAsset;
    bool m_assetChosen = false;
    QStringList m_tabTitles;
    int m_startIndex = 0;
    bool m_assetOpen = false, m_imageOpen = false, m_timeOpen = false, m_flagOpen = false, m_couponOpen = false;
    void closeEntry(VNotifier<bool> &check);
    double shownFee() const;
    double shownCoupon() const;
    bool m_editHasFee = false;
    bool m_editHasCoupon = false;
    bool m_isRepayment = false;
    QString m_remark;
    std::optional<Asset> m_outAsset, m_inAsset;
    std::optional<CurrencyValues> m_currency;
    std::optional<qint64> m_pendingId;  // the id of the new bill being saved, kept for a retry
    bool m_saving = false;
    bool m_closed = false;
    std::optional<Bill> m_lastSaved;
    QList<FileItemPtr> m_images;
    QPointer<ImagePanelWidget> m_imagePanel;
};
