/*
 * Declares a wizard that gathers one installment plan over three step widgets and the page that
 * hosts them. The first two steps keep their choices in their own fields and pass them on through
 * an OnNext callback given at construction, so they hold no pointer to the plan. The last step
 * instead receives a pointer to the plan itself. The page holds that data as a value member
 * together with the current step number.
 */
#pragma once
#include "bean/Asset.h"
#include "bean/Category.h"
#include "bean/Installment.h"
#include "ui/base/BasePage.h"
#include "ui/image/FileItem.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class KitButton;
class KLSwitchWidget;
class ImagePanelWidget;
class ImageIndicator;
class BillFlagSettingWidget;

namespace installment_submit {
// The three-item step indicator drawn on top of every step.
QWidget *buildPageIndicator(int step, QWidget *parent = nullptr);
}

// Step 0: name, credit card and start.
class InstallmentSubmitPage0 : public QWidget {
    Q_OBJECT
public:
    using OnNext = std::function<void(const QString &name, const Asset &asset, const QDateTime &start)>;
    explicit InstallmentSubmitPage0(OnNext onNext, QWidget *parent = nullptr);
    // Hands out the live child widget, not its text, so the pointer is valid only as long as this
    // step exists.
    QLineEdit *nameField() const { return m_name; }
    void chooseAsset();
    void chooseStart();
    void setAsset(const Asset &asset);
    void setStart(const QDateTime &start);
    void next();

private:
    void refresh();
    OnNext m_onNext;
    QLineEdit *m_name;
    QLabel *m_assetLabel;
    QLabel *m_startLabel;
    // Empty until an asset is set, which keeps "nothing chosen yet" apart from a
    // default-constructed Asset; the start below works the same way.
    std::optional<Asset> m_asset;
    std::optional<QDateTime> m_start;
    bool m_withTime = false;
};

// Step 1: category, flags, remark and pictures of the plan's bills.
class InstallmentSubmitPage1 : public QWidget {
    Q_OBJECT
public:
    using OnNext = std::function<void(const Category &category, const QString &remark,
                                      const QList<FileItemPtr> &images, int flags)>;
    InstallmentSubmitPage1(OnNext onNext, const QString &initialRemark, QWidget *parent = nullptr);
    QLineEdit *remarkField() const { return m_remark; }
    ImagePanelWidget *imagePanel() const { return m_panel; }
    void chooseCategory();
    void setCategory(const Category &category);
    void next();

private:
    void refresh();
    OnNext m_onNext;
    QLineEdit *m_remark;
    QLabel *m_categoryLabel;
    ImageIndicator *m_imageIndicator;
    ImagePanelWidget *m_panel;
    // Null until the row is created, unlike the pointers above, which have no initialiser and must
    // be assigned before they are read.
    BillFlagSettingWidget *m_flagRow = nullptr;
    std::optional<Category> m_category;
    int m_flags = 0;
};

// Step 2: amounts, interest and split rules; preview and save.
class InstallmentSubmitPage2 : public QWidget {
    Q_OBJECT
public:
    // The plan is held as a raw pointer, so the caller keeps ownership and the plan must outlive
    // this step.
    explicit InstallmentSubmitPage2(Installment *plan, QWidget *parent = nullptr);
    QLineEdit *totalField() const { return m_total; }
    QLineEdit *countField() const { return m_count; }
    QLineEdit *executedField() const { return m_executed; }
    QLineEdit *feeField() const { return m_fee; }
    QString moneyTips() const;
    QString feeTips() const;
    KitButton *planButton() const { return m_planButton; }
    KitButton *saveButton() const { return m_saveButton; }
    KLSwitchWidget *inCountSwitch() const { return m_inCount; }
    void setFeeType(const QString &v);
    void setLeftType(const QString &v);
    void showFeeTypePicker();
    void showLeftTypePicker();
    bool _preCheck();
    void _showPlan();
    void _onSave();
    // A member coroutine keeps only the raw this pointer, so after a suspension the widget must be
    // known to exist before its members are touched.
    QCoro::Task<> _doSave();

    static QString feeTypeLabel(const QString &v);
    static QString leftTypeLabel(const QString &v);
    // Static and fed entirely by arguments, so the text can be worked out from plain values
    // without a widget.
    static QString buildMoneyTips(double money, qint64 count, const QString &leftType);
    static QString buildFeeTips(double fee, qint64 count, const QString &feeType, const QString &leftType);

private:
    void refresh();
    Installment *m_plan;
    QLineEdit *m_total;
    QLineEdit *m_count;
    QLineEdit *m_executed;
    QLineEdit *m_fee;
    QLabel *m_moneyTips;
    QLabel *m_feeTips;
    QLabel *m_feeTypeLabel;
    QLabel *m_leftTypeLabel;
    KLSwitchWidget *m_inCount;
    KitButton *m_planButton;
    KitButton *m_saveButton;
    bool m_saveHidden = true;
    bool m_saving = false;
};

// The new-plan wizard: three steps under one bar; leaving it discards the plan.
class InstallmentSubmitPage : public BasePage {
    Q_OBJECT
public:
    explicit InstallmentSubmitPage(QWidget *parent = nullptr);
    int step() const { return m_step; }
    // Refers to the page's own member; copy the plan if it is needed after the page closes.
    const Installment &plan() const { return m_plan; }
    QWidget *stepPage() const { return m_stepPage; }

private:
    void showStep(int step);
    Installment m_plan;
    int m_step = 0;
    QScrollArea *m_scroll;
    // Becomes null by itself when the step widget is destroyed, so stepPage() can return null.
    QPointer<QWidget> m_stepPage;
};
