#pragma once
#include "bean/Category.h"
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <optional>

class QVBoxLayout;
class QAbstractButton;
class ProcessButton;

// Shown before deleting a category that holds bills: the user picks the category that receives
// them, then the category is deleted and its bills move (on the server and locally).
class CategoryDeleteCheckPage : public BasePage {
    Q_OBJECT
public:
    CategoryDeleteCheckPage(const Category &category, qint64 billCount, QWidget *parent = nullptr);
    static CategoryDeleteCheckPage *open(QWidget *context, const Category &category, qint64 billCount);

    const std::optional<Category> &newCategory() const { return m_new; }
    // Accepts a category from the picker (the deleted one itself is refused with a toast).
    void chooseNewCategory(const Category &chosen);
    void openPicker();
    ProcessButton *deleteButton() const { return m_delete; }
    QWidget *targetRow() const { return m_targetRow; }
    void doDelete();

private:
    void rebuild();
    QCoro::Task<> runDelete();

    Category m_category;
    qint64 m_count;
    std::optional<Category> m_new;
    QVBoxLayout *m_col = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_targetRow = nullptr;
    ProcessButton *m_delete = nullptr;
    bool m_deleting = false;
};
