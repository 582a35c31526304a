#pragma once
#include "bean/Asset.h"
#include "bean/Bill.h"
#include "bean/CurrencyValue.h"
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <optional>

class ImageIndicator;
class ImagePanelWidget;
class ProcessButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// Records money that came back for a spend: a new refund of a source bill, or a change to a
// refund bill (type 20). The server keeps the refunds; the page stores what it answers and moves
// the refunded amount into the chosen account.
class RefundSubmitPage : public BasePage {
    Q_OBJECT
public:
    RefundSubmitPage(std::optional<Bill> sourceBill, std::optional<Bill> refundBill, QWidget *parent = nullptr);

    // The checks, then the page on the stack; null when a check refused.
    static RefundSubmitPage *newRefund(QWidget *context, const Bill &bill);
    static RefundSubmitPage *editRefund(QWidget *context, const Bill &refund, const std::optional<Bill> &source);

    bool isEdit() const { return m_refund.has_value(); }
    const std::optional<Bill> &sourceBill() const { return m_source; }
    const std::optional<Asset> &account() const { return m_asset; }
    void setAccount(const std::optional<Asset> &asset);
    QDateTime refundTime() const { return m_time; }
    void setRefundTime(const QDateTime &t);
    // What is left to refund of the source bill (0 without one).
    double remainder() const;
    // The typed amount, or the remainder when the field is empty.
    double refundAmount() const;
    QLineEdit *moneyField() const { return m_money; }
    QLineEdit *remarkField() const { return m_remark; }
    ImagePanelWidget *imagePanel() const { return m_panel; }
    bool imagePanelOpen() const { return m_panelOpen; }
    void toggleImagePanel();
    const std::optional<CurrencyValues> &currencyValues() const { return m_currency; }
    void setCurrencyValues(const std::optional<CurrencyValues> &v);
    bool isSaving() const { return m_saving; }
    QString titleText() const;

    // The save button.
    QCoro::Task<> save();
    void showChooseAsset();
    void showTimePicker();

protected:
    void onStart() override;

private:
    void buildBody();
    void refreshSource();
    void refreshRows();
    void openCurrencyDialog();
    bool currencyPasses() const;
    void loadAsset(qint64 id);
    void loadSource(qint64 id);

    std::optional<Bill> m_source;
    std::optional<Bill> m_refund;
    std::optional<Asset> m_asset;
    std::optional<CurrencyValues> m_currency;
    QDateTime m_time;
    bool m_showTime = false;
    bool m_saving = false;
    bool m_panelOpen = false;
    QVBoxLayout *m_sourceBox = nullptr;
    QLabel *m_assetValue = nullptr;
    QLabel *m_timeValue = nullptr;
    QLineEdit *m_money = nullptr;
    QLineEdit *m_remark = nullptr;
    ImageIndicator *m_indicator = nullptr;
    ImagePanelWidget *m_panel = nullptr;
    ProcessButton *m_saveButton = nullptr;
};
