#pragma once
#include "bean/Category.h"
#include "ui/widget/sheet/ListSheet.h"

#include <functional>
#include <optional>

// A bottom-sheet list to pick one category of one type in one book: level-1 categories only
// (levels 1) or each level-1 category followed by its children (levels 2). Reads through the
// category presenter: the local list first, the server only when there is none. The sheet never
// closes itself: the selection callback does. Categories named in excludedIds are left out.
class ChooseCategorySheetWidget : public AbsListSheet<Category> {
    Q_OBJECT
public:
    struct Args {
        QString title;
        std::optional<QString> subtitle;
        std::optional<qint64> bookId;
        qint64 type = 0;
        int levels = 2;
        QList<qint64> excludedIds;
        std::function<void(const Category &)> onSelect;
    };
    explicit ChooseCategorySheetWidget(const Args &args, QWidget *parent = nullptr);

    // Opens the sheet over the window holding context.
    static ChooseCategorySheetWidget *show(QWidget *context, const Args &args);
    // The flat rows of a tree as the sheet shows them.
    static QList<Category> filterList(const QList<Category> &tree, int levels, const QList<qint64> &excludedIds);

protected:
    QCoro::Task<QList<Category>> loadFromDB() override;
    QCoro::Task<bool> needRefresh(const QList<Category> &local) override;
    QCoro::Task<std::optional<QList<Category>>> loadFromAPI() override;
    QWidget *buildItem(const Category &item, int index) override;

private:
    Args m_args;
};
