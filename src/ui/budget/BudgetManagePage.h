#pragma once
#include "core/budget/BudgetEditor.h"
#include "core/budget/BudgetManagePresenter.h"
#include "ui/base/BasePage.h"

#include <QPointer>

class AppBarChoseMonthWidget;
class KLRefreshButton;
class KLRefreshIndicator;
class ProcessButton;
class QScrollArea;
class QVBoxLayout;

// The budgets of the current book for one month or one year: the whole-book card, the category
// budgets with their rings, the tips, and the save bar while there are unsaved changes.
class BudgetManagePage : public BasePage, public BudgetManageView {
    Q_OBJECT
public:
    // month below 1: the year's budget.
    BudgetManagePage(int year, int month, QWidget *parent = nullptr);

    const BudgetEditor &editor() const { return m_editor; }
    bool isLoaded() const { return m_loaded; }
    bool isSaving() const { return m_saving; }
    void onGetData(const std::optional<BudgetSet> &set, bool fromServer, const BudgetPeriod &period) override;
    void onSaveFinished(const std::optional<BudgetSet> &set, const BudgetPeriod &period) override;

    // What the page's controls do (tests call them as a tap would).
    void doRefresh();
    KLRefreshIndicator *refreshIndicator() const { return m_indicator; }
    void inputFullBudgetLimit();
    void applyFullLimit(const QString &text);
    void chooseCategory();
    void inputCategoryLimit(const std::shared_ptr<UserBudget> &budget, const Category &category, double old);
    void applyCategoryLimit(const std::shared_ptr<UserBudget> &budget, const Category &category, double old,
                            const QString &text);
    void deleteBudget(const std::shared_ptr<UserBudget> &budget);
    void startSave();
    // Another period; with unsaved changes the user is asked first.
    void changePeriod(int year, int month);

protected:
    void onStart() override;

private:
    void rebuild();
    QCoro::Task<> refresh();
    // Whether an answer is for the book and period on screen.
    bool shows(const BudgetPeriod &period) const;
    void finalAddCategory(const Category &category, double value, const std::shared_ptr<UserBudget> &edited);
    void loadPeriod(int year, int month);
    QWidget *buildFullBudget(QWidget *parent);
    QWidget *buildCategoryTitle(QWidget *parent);
    QWidget *buildTips(QWidget *parent);
    BudgetEditor m_editor;
    BudgetManagePresenterImpl m_presenter;
    bool m_loaded = false;
    bool m_saving = false;
    bool m_userRefresh = false;
    // The book of the last load: the budgets on screen are its.
    qint64 m_bookId = -1;
    // The user of the last load ("" logged out).
    QString m_userId;
    AppBarChoseMonthWidget *m_title = nullptr;
    QVBoxLayout *m_col = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_bar = nullptr;
    ProcessButton *m_save = nullptr;
    KLRefreshButton *m_refresh = nullptr;
    KLRefreshIndicator *m_indicator = nullptr;
};
