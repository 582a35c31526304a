/*
 * Keeps the chosen theme id both in the key-value store and in one shared holder, and turns an id
 * into a pair of themes. A choice is saved first and then handed to the holder, which signals only
 * a real change. The holder reads the store once, when it is created.
 */
#include "ui/theme/ThemeHelper.h"

#include "core/kv/KV.h"

const QString ThemeHelper::KEY_THEME_ID = QStringLiteral("theme_id");
const QString ThemeHelper::DARK_BLACK = QStringLiteral("dblack");
const QString ThemeHelper::WHITE = QStringLiteral("white");

void ThemeHelper::setTheme(const std::optional<QString> &id)
{
    KV::saveSysString(KEY_THEME_ID, id);
}

std::optional<QString> ThemeHelper::getThemeId()
{
    return KV::getSysString(KEY_THEME_ID);
}

void ThemeHelper::applyChoice(const std::optional<QString> &id)
{
    setTheme(id);
    ThemeProvider::instance()->setThemeId(id);
}

std::pair<Theme, Theme> ThemeHelper::getTheme(const std::optional<QString> &id)
{
    const Theme light = ThemeBuilder::getThemeData(0);
    const Theme dark = ThemeBuilder::getThemeData(-1);
    if (id && *id == DARK_BLACK)
        return {dark, dark};
    if (id && *id == WHITE)
        return {light, light};
    // No id, or one that matches neither constant, gives the two slots different themes.
    return {light, dark};
}

namespace {
ThemeProvider *&holder()
{
    static ThemeProvider *p = nullptr;
    return p;
}
} // namespace

ThemeProvider::ThemeProvider()
    : m_id(ThemeHelper::getThemeId())
{
}

ThemeProvider *ThemeProvider::instance()
{
    if (!holder())
        holder() = new ThemeProvider;
    return holder();
}

void ThemeProvider::setThemeId(const std::optional<QString> &id)
{
    if (m_id == id)
        return;
    m_id = id;
    emit changed();
}

void ThemeProvider::resetForTest()
{
    // Pointers from an earlier instance() dangle after this and its connections are gone, so users
    // must fetch the holder and connect again.
    delete holder();
    holder() = nullptr;
}
