#pragma once
#include "bean/Category.h"
#include "ui/base/BasePage.h"
#include "ui/category/CategoryIconPresenter.h"

#include <QCoroTask>
#include <QPointer>
#include <optional>

class CategoryIconView;
class CategoryItemCell;
class QAbstractButton;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;
class QWidget;
class KLAppBar;

struct CategorySubmitArgs {
    std::optional<qint64> bookId;        // absent for an edit or a new child
    qint64 type = 0;                     // 0 spend, 1 income
    std::optional<Category> edit;        // the category to edit
    std::optional<Category> parent;      // adding a level-2 category under it
};

// Adds one category, several at once from the icon catalogue, or edits the name and icon of one.
class CategorySubmitPage : public BasePage {
    Q_OBJECT
public:
    static constexpr int kNameMaxLength = 20;

    explicit CategorySubmitPage(const CategorySubmitArgs &args, QWidget *parent = nullptr);
    static CategorySubmitPage *open(QWidget *context, const CategorySubmitArgs &args);

    QString title() const;
    QLineEdit *nameField() const { return m_name; }
    QAbstractButton *saveButton() const { return m_save; }
    QAbstractButton *multipleSwitch() const { return m_switch; }
    bool isMultiple() const { return m_multiple; }
    void setMultiple(bool on, bool withTips);
    const QList<CategoryIconGroup> &groups() const { return m_groups; }
    int chosenGroup() const { return m_group; }
    void chooseGroup(int index);
    QList<QAbstractButton *> groupButtons() const;
    QList<CategoryItemCell *> iconCells() const;
    std::optional<QString> chosenIcon() const { return m_icon; }
    const QList<CategoryIcon> &chosenIcons() const { return m_chosenIcons; }
    bool isCatalogueLoading() const { return m_catalogueLoading; }
    int catalogueRequests() const { return m_serverRequests; }
    // Pull on the grid: the catalogue from the server again.
    void pullToRefresh();
    void submit();

protected:
    void onStart() override;
    void resizeEvent(QResizeEvent *e) override;

private:
    bool isAdding() const { return !m_args.edit; }
    bool isSubCategory() const { return m_args.parent.has_value(); }
    // The book and type a save goes to: the edited category's, else a new child's parent's,
    // else the ones the page was given.
    std::optional<qint64> targetBookId() const;
    qint64 targetType() const;
    void buildTop();
    void initData();
    QCoro::Task<> refreshData();
    void onGetData(const QList<CategoryIcon> &icons);
    void rebuildGroups();
    void rebuildGrid();
    void onClickItem(int group, int index);
    QCoro::Task<> onSubmit();
    void onSubmitMultiple();
    QCoro::Task<> submitMultipleCategory();
    void showRepeat(const QList<CategoryIcon> &repeats);
    void showMultipleTips();

    struct GridShape {
        int columns;
        int iconSize;
        double ratio;
        int parts;
    };
    GridShape gridShape() const;

    CategorySubmitArgs m_args;
    KLAppBar *m_bar = nullptr;
    QAbstractButton *m_save = nullptr;
    QWidget *m_top = nullptr;
    QVBoxLayout *m_topLayout = nullptr;
    QAbstractButton *m_switch = nullptr;
    QLineEdit *m_name = nullptr;
    CategoryIconView *m_nameIcon = nullptr;
    QString m_typedName;
    QHBoxLayout *m_area = nullptr;
    QScrollArea *m_groupScroll = nullptr;
    QScrollArea *m_gridScroll = nullptr;
    QWidget *m_gridHolder = nullptr;
    QWidget *m_spinner = nullptr;

    QList<CategoryIconGroup> m_groups;
    int m_group = 0;
    std::optional<QString> m_icon;
    int m_iconGroup = -1, m_iconIndex = -1;
    bool m_multiple = false;
    QList<CategoryIcon> m_chosenIcons;
    bool m_catalogueLoading = false;
    bool m_triedServer = false;  // one automatic server request per opening
    int m_serverRequests = 0;
    bool m_submitting = false;
    int m_lastGridKey = -1;
};
