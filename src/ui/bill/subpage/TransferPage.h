#pragma once
#include "bean/Asset.h"
#include "bean/Bill.h"

#include <QWidget>
#include <functional>
#include <optional>

class SubmitBillState;
class KLSwitchWidget;
class QLabel;

// One account row of the transfer panel: icon, name (or placeholder) and balance.
class TransferAssetRow : public QWidget {
    Q_OBJECT
public:
    TransferAssetRow(const QString &placeholder, std::function<void()> onTap, QWidget *parent = nullptr);
    void setAsset(const std::optional<Asset> &asset);
    QString nameText() const;
    QString moneyText() const;
    // Where the account's icon (or the empty circle) is painted.
    QRectF iconRect() const;
    QSize sizeHint() const override { return {320, 58}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QString m_placeholder;
    std::function<void()> m_onTap;
    std::optional<Asset> m_asset;
};

// The transfer tab of the bill editor: out account over in account with a swap button, and the
// switch that records the transfer as a credit-card repayment.
class TransferPage : public QWidget {
    Q_OBJECT
public:
    enum class Side { Source, Target };
    TransferPage(SubmitBillState *state, qint64 initInAssetId, std::function<void(bool)> onRepaymentChanged,
                 const std::optional<Bill> &editBill, QWidget *parent = nullptr);

    bool isCreditIn() const { return m_isCreditIn; }
    bool markRepayment() const { return m_markRepayment; }
    TransferAssetRow *sourceRow() const { return m_source; }
    TransferAssetRow *targetRow() const { return m_target; }
    QWidget *repaymentRow() const { return m_repayRow; }
    KLSwitchWidget *repaymentSwitch() const { return m_switch; }

    void _onSetAsset(const std::optional<Asset> &asset, Side side);
    void _switchAsset();
    void _toggleIsHunaKuan();
    void _showChooseAssetSheet(Side side);

private:
    void start();
    void onAssetsChanged();
    void updateFlags();
    void afterChange();
    void redraw();
    void callback();
    void showHuanKuanTips();

    SubmitBillState *m_state;
    qint64 m_initInAssetId;
    std::function<void(bool)> m_onRepaymentChanged;
    std::optional<Bill> m_editBill;
    bool m_isCreditIn = false;
    bool m_markRepayment = false;
    // The target the flags were set for; the editor may change or clear the target itself.
    qint64 m_flagsTargetId = -1;
    // Set while the page writes the shared accounts: it draws after its own steps.
    bool m_writing = false;
    TransferAssetRow *m_source = nullptr;
    TransferAssetRow *m_target = nullptr;
    QWidget *m_repayRow = nullptr;
    QWidget *m_repayGap = nullptr;
    KLSwitchWidget *m_switch = nullptr;
};
