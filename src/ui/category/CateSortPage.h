#pragma once
#include "bean/Category.h"
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <optional>

class CategorySortRow;
class ProcessButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// Puts the parents of one type in one book, or the children of one parent, in a new order by
// dragging (desktops: by the handle at the end of a row; elsewhere after a long press).
class CateSortPage : public BasePage {
    Q_OBJECT
public:
    CateSortPage(std::optional<qint64> bookId, qint64 type, const std::optional<Category> &parentCategory = std::nullopt,
                 QWidget *parent = nullptr);
    static CateSortPage *open(QWidget *context, std::optional<qint64> bookId, qint64 type,
                              const std::optional<Category> &parentCategory = std::nullopt);

    QString title() const;
    bool isLoaded() const { return m_loaded; }
    bool isChanged() const { return m_changed; }
    bool isSaving() const { return m_saving; }
    const QList<Category> &list() const { return m_list; }
    // The rows in the order shown.
    QList<CategorySortRow *> rows() const;
    ProcessButton *saveButton() const { return m_saveButton; }
    // A drop: newIndex is the drop position before the moved row is taken out.
    void onSortChanged(int oldIndex, int newIndex);
    void saveOrders();

protected:
    void onStart() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isSortParent() const { return !m_parent.has_value(); }
    void loadCategoryList();
    void rebuild();
    QCoro::Task<> runSave();
    int dragTargetAt(int y) const;

    std::optional<qint64> m_bookId;
    qint64 m_type;
    std::optional<Category> m_parent;
    bool m_changed = false;
    bool m_saving = false;
    bool m_loaded = false;
    QList<Category> m_list;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rowsHolder = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QWidget *m_bottom = nullptr;
    ProcessButton *m_saveButton = nullptr;
    // Dragging
    int m_dragFrom = -1;
    int m_dragAt = -1;
    int m_pressY = 0;
    bool m_dragging = false;
    class QTimer *m_hold = nullptr;
};
