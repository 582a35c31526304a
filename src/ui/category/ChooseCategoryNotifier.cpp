/*
 * Holds the choices in a hash and emits changed() when an entry is really added, altered or
 * removed, so listeners are not redrawn for a repeated choice.
 */
#include "ui/category/ChooseCategoryNotifier.h"

// Book 12 and type 1 give "12_1"; without a book it is "null_1", an entry of its own.
QString ChooseCategoryNotifier::_key(std::optional<qint64> bookId, qint64 type)
{
    return (bookId ? QString::number(*bookId) : QStringLiteral("null")) + QLatin1Char('_') + QString::number(type);
}

std::optional<Category> ChooseCategoryNotifier::get(std::optional<qint64> bookId, qint64 type) const
{
    auto it = m_map.find(_key(bookId, type));
    if (it == m_map.end())
        return std::nullopt;
    return *it;
}

bool ChooseCategoryNotifier::select(const std::optional<Category> &category)
{
    if (!category)
        return false;
    // Built from the category's own book and type, a missing type counting as 0; get() finds it
    // with those same values.
    const QString key = _key(category->bookId, category->type.value_or(0));
    auto it = m_map.find(key);
    if (it != m_map.end() && it->id == category->id)
        return false;
    m_map.insert(key, *category);
    emit changed();
    return true;
}

bool ChooseCategoryNotifier::update(const Category &category)
{
    auto it = m_map.find(_key(category.bookId, category.type.value_or(0)));
    if (it == m_map.end() || it->id != category.id || it->toJson() == category.toJson())
        return false;
    *it = category;
    emit changed();
    return true;
}

bool ChooseCategoryNotifier::drop(std::optional<qint64> bookId, qint64 type)
{
    if (m_map.remove(_key(bookId, type)) == 0)
        return false;
    emit changed();
    return true;
}
