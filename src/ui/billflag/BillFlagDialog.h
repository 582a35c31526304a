#pragma once
#include <QWidget>
#include <functional>

class QCheckBox;
class KLSwitchWidget;

// The sheet in which the user sets a bill's flag bits (1 not counted in income and spending,
// 2 not counted in budgets) or switches the bill-flag feature off. It only reports its result.
class BillFlagDialog : public QWidget {
    Q_OBJECT
public:
    using OnResult = std::function<void(bool featureOn, int flag)>;
    BillFlagDialog(int flag, int billType, OnResult onResult, QWidget *parent = nullptr);

    int flag() const { return m_flag; }
    bool featureOn() const { return m_featureOn; }
    QCheckBox *notCountBox() const { return m_notCount; }
    QCheckBox *notBudgetBox() const { return m_notBudget; }
    KLSwitchWidget *featureSwitch() const { return m_switch; }

    void _toggleFlag(int bit);
    void _onConfirm();
    void _onClose();
    void _onGuide();

    // The help site's address (a setting of the deployment).

private:
    void refresh();
    void _updateApiConfig();
    int m_flag;
    int m_billType;
    bool m_featureOn = true;
    OnResult m_onResult;
    QCheckBox *m_notCount = nullptr;
    QCheckBox *m_notBudget = nullptr;
    KLSwitchWidget *m_switch = nullptr;
};
