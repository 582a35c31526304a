#pragma once
#include "bean/CategoryIcon.h"

#include <QCoroTask>
#include <QList>

// The catalogue of category icons: the cached copy and the server's, which replaces it.
class CategoryIconPresenter {
public:
    static constexpr qint64 kRefreshIntervalMs = 7200000;
    static constexpr const char *kStampKey = "time_last_refresh_cate_icons";

    // The cached catalogue; empty when none is cached or it cannot be read.
    static QList<CategoryIcon> getAll();
    // The server's catalogue, stored in place of the cached one; empty when the request failed.
    static QCoro::Task<QList<CategoryIcon>> refresh();
};

// A header of the catalogue with the icons that follow it.
struct CategoryIconGroup {
    CategoryIcon header;
    QList<CategoryIcon> icons;
};

namespace category_icons {
// Groups a flat catalogue: a header starts a group, other items join the group begun last.
// Icons before the first header form a group named "其他".
QList<CategoryIconGroup> group(const QList<CategoryIcon> &icons);
} // namespace category_icons
