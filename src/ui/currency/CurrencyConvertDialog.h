#pragma once
#include "bean/Asset.h"
#include "bean/Currency.h"
#include "bean/CurrencyValue.h"
#include "currency/CurrencyConvertor.h"

#include <QWidget>
#include <functional>
#include <optional>

class KLRefreshButton;
class QLabel;
class QLineEdit;
class Overlay;
class CurrencyChooseWidget;

// The currency step of bill entry: the amount in the source currency, its fee or coupon, the
// price and the amount in the target currency. Works on its own copy of the values; Confirm
// hands that copy back once its checks pass.
class CurrencyConvertDialog : public QWidget {
    Q_OBJECT
public:
    using OnConfirm = std::function<void(const CurrencyValues &)>;
    CurrencyConvertDialog(int billType, const std::optional<Asset> &asset, const CurrencyValues &values,
                          OnConfirm onConfirm, QWidget *parent = nullptr);

    // Shows the dialog over the window holding context.
    static Overlay *show(QWidget *context, int billType, const std::optional<Asset> &asset,
                         const CurrencyValues &values, OnConfirm onConfirm);

    bool canChangeSrcSymbol() const { return m_billType != 2 && m_billType != 3; }
    QString getTargetTitle() const;
    QString getTargetHint() const;
    QString getFeeOrCouponTitle() const;
    const CurrencyValues &values() const { return m_values; }

    QLineEdit *srcField() const { return m_src; }
    QLineEdit *feeField() const { return m_fee; }
    QLineEdit *priceField() const { return m_price; }
    QLineEdit *targetField() const { return m_target; }
    QString formulaHint() const;

    void _loadCurrency();
    bool _onConfirm();
    // Offers the user's currencies in a sheet; a pick becomes the source currency.
    void _chooseSrcSymbol();
    void chooseSrcSymbol(const QString &symbol);

    // Where the rows of a conversion come from: the conversion engine by default (stored rows,
    // the server's list when one is missing). An empty function restores the engine.
    using PriceSource = std::function<QCoro::Task<CurrencyConvertor::Rows>(
        std::optional<QString> src, std::optional<QString> target, std::optional<QString> base)>;
    static void setPriceSource(PriceSource source);
    bool isLoading() const { return m_loading; }
    KLRefreshButton *refreshButton() const { return m_refresh; }
    CurrencyChooseWidget *srcChooser() const { return m_srcChooser; }
    CurrencyChooseWidget *feeChooser() const { return m_feeChooser; }
    CurrencyChooseWidget *targetChooser() const { return m_targetChooser; }

private:
    bool targetIsBase() const;
    void ensureTarget();
    void refreshValue();
    void onSrcOrPriceChanged();
    void onTargetChanged();
    void refreshTargetHint();
    void refreshLabels();
    QCoro::Task<> loadRows();
    void setLoading(bool on);

    int m_billType;
    std::optional<Asset> m_asset;
    CurrencyValues m_values;
    double m_givenFee;
    OnConfirm m_onConfirm;
    std::optional<Currency> m_srcRow, m_targetRow, m_baseRow;
    QLineEdit *m_src = nullptr, *m_fee = nullptr, *m_price = nullptr, *m_target = nullptr;
    CurrencyChooseWidget *m_srcChooser = nullptr, *m_feeChooser = nullptr, *m_targetChooser = nullptr;
    QLabel *m_targetTitle = nullptr, *m_targetHint = nullptr, *m_hint = nullptr;
    KLRefreshButton *m_refresh = nullptr;
    bool m_loading = false;
};

// The currencies the user chose, in a list sheet.
namespace currency_choice {
// Opens the list in a sheet; the sheet closes before onChoose runs. withBase offers the base
// currency too (an account's currency).
void showSelectedCurrencyListSheet(QWidget *context, const QString &title,
                                   std::function<void(const Currency &)> onChoose, bool withBase = false);
} // namespace currency_choice
