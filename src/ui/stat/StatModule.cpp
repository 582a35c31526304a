/*
 * Ties two page keys to factories that turn a loosely typed argument map into a page widget;
 * install only registers them, and argument reading and database access wait until a factory is
 * called.
 */
#include "ui/stat/StatModule.h"

#include "database/CategoryDao.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/stat/BillStatPage.h"
#include "ui/stat/CategoryStatPage.h"
#include "utils/logger.h"

#include <QVariantMap>

namespace stat_module {

void install()
{
    home_hooks::setPageFactory(QStringLiteral("statistics"), [](const QVariantMap &args) -> QWidget * {
        // A missing or non-numeric year or month arrives as 0, since toInt does not fail.
        return new BillStatPage(args.value(QStringLiteral("year")).toInt(), args.value(QStringLiteral("month")).toInt());
    });
    home_hooks::setPageFactory(QStringLiteral("category_stat"), [](const QVariantMap &args) -> QWidget * {
        std::optional<Category> category;
        const QString json = args.value(QStringLiteral("category")).toString();
        if (!json.isEmpty()) {
            try {
                category = Category::fromJson(Json::parse(json.toStdString()));
            } catch (const std::exception &e) {
                logger::w(QStringLiteral("category argument unreadable: ") + QString::fromUtf8(e.what()));
            }
        }
        // Also reached after unreadable JSON: the throw skips the assignment, so category stays
        // empty and the id gets its turn.
        if (!category) {
            try {
                // Without a cateid argument this looks up id 0.
                category = CategoryDao().findById(args.value(QStringLiteral("cateid")).toLongLong());
            } catch (const std::exception &e) {
                logger::w(QStringLiteral("category read failed: ") + QString::fromUtf8(e.what()));
            }
        }
        if (!category)
            return nullptr;  // the registry then shows its plain page with the title
        return new CategoryStatPage(*category);
    });
}

} // namespace stat_module
