#pragma once
#include <QPair>
#include <QWidget>
#include <functional>

class QLineEdit;
class Overlay;

// The amount of a repeating bill: the total, and either a fee (transfers and repayments) or a
// coupon (all but income). The result pair is (total, fee) with a coupon as a negative fee.
class BillMoneyInputDialog : public QWidget {
    Q_OBJECT
public:
    using OnResult = std::function<void(double total, double fee)>;
    BillMoneyInputDialog(int billType, QPair<double, double> pair, OnResult onResult, QWidget *parent = nullptr);
    static Overlay *show(QWidget *context, int billType, QPair<double, double> pair, OnResult onResult);

    QLineEdit *totalField() const { return m_total; }
    QLineEdit *couponField() const { return m_coupon; }
    QLineEdit *feeField() const { return m_fee; }
    bool showsCoupon() const { return m_withCoupon; }
    bool showsFee() const { return m_withFee; }
    void _onConfirm();
    // The sheet explaining fee and coupon, with the coupon example of the dialog's bill type.
    void showTipsSheet();
    QWidget *tipsButton() const { return m_tips; }

private:
    int m_type;
    bool m_withCoupon;
    bool m_withFee;
    OnResult m_onResult;
    QLineEdit *m_total;
    QLineEdit *m_coupon = nullptr;
    QLineEdit *m_fee = nullptr;
    QWidget *m_tips = nullptr;
};
