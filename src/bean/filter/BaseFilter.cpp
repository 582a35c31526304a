/*
 * Gathers the filters' keys and values into one JSON object and returns its text.
 */
#include "bean/filter/BaseFilter.h"

#include "bean/json_utils.h"

QString BaseFilter::buildFilterParams(const QList<const BaseFilter *> &filters)
{
    Json m = Json::object();
    for (const BaseFilter *f : filters) {
        if (!f)
            continue;
        // An empty text is still a value and is written; only nullopt drops the key.
        const std::optional<QString> v = f->getValue();
        if (!v)
            continue;
        m[f->getKey().toStdString()] = v->toStdString();
    }
    return QString::fromStdString(m.dump());
}
