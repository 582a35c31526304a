#pragma once
#include "bean/Asset.h"
#include "bean/AssetType.h"
#include "bean/Bank.h"
#include "ui/base/BasePage.h"
#include "ui/widget/OptionRows.h"

#include <QCoroTask>
#include <QPointer>
#include <optional>

class QVBoxLayout;
class KLAppBar;

// The editor of an account that is not a debt: fund account, credit card, recharge account or
// investment. Add mode starts from a chosen type (and bank); edit mode from an asset, which it
// edits as a copy: the caller's asset changes only through the server's stored answer.
class SubmitAssetCommonWidget : public BasePage {
    Q_OBJECT
public:
    SubmitAssetCommonWidget(const AssetType &type, const std::optional<Bank> &bank, QWidget *parent = nullptr);
    explicit SubmitAssetCommonWidget(const Asset &asset, QWidget *parent = nullptr);

    bool isEdit() const { return m_editAsset.has_value(); }
    bool isCredit() const { return m_type.type.value_or(0) == 2; }
    bool needBank() const;
    QString title() const;
    QString typeName() const;

    // Form access (tests drive the page as a person would, through these fields).
    OptionEditItem *nameItem() const { return m_name; }
    OptionEditItem *limitItem() const { return m_limit; }
    OptionEditItem *moneyItem() const { return m_money; }
    int stateDay() const { return m_stateDay; }
    int payDay() const { return m_payDay; }
    QString currency() const { return m_currency; }
    std::optional<double> installTotal() const { return m_installTotal; }
    bool isSaving() const { return m_saving; }
    void setType(const AssetType &type, const std::optional<Bank> &bank);
    void setStateDay(int day);
    void setPayDay(int day);
    void setStateIn(bool on);
    void setInCount(bool on);
    void setCurrency(const QString &code);

    void _onSave();
    void _chooseAssetAddType();
    void _chooseDate(bool stateDay);
    void _onClickCurrency();

    // The asset that a save would send now (name, money, currency, credit, icon...), without the
    // checks of a save.
    Asset _beforeSubmit(double money, double limit) const;

protected:
    void onStart() override;

private:
    void init();
    void rebuild();
    QCoro::Task<> _initAssetType();
    QCoro::Task<> _loadTotalInstall();
    QCoro::Task<> _submitAsset(Asset asset, bool withDiff);
    void _endSaving();

    std::optional<Asset> m_editAsset; // the copy being edited
    AssetType m_type;
    std::optional<Bank> m_bank;
    QString m_nameText, m_limitText, m_moneyText;
    double m_oldMoney = 0;
    std::optional<double> m_installTotal;
    bool m_installLoading = false;
    int m_stateDay = -1;
    int m_payDay = -1;
    bool m_stateIn = false;
    bool m_inCount = true;
    bool m_saving = false;
    QString m_currency;

    QVBoxLayout *m_form = nullptr;
    QWidget *m_body = nullptr;
    KLAppBar *m_bar = nullptr;
    QPointer<OptionEditItem> m_name, m_limit, m_money;
    QPointer<ProcessButton> m_save;
};
