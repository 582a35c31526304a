#pragma once
#include "ui/theme/Theme.h"

#include <QObject>
#include <optional>
#include <utility>

// The user's theme choice, stored as the system text "theme_id".
class ThemeHelper {
public:
    static const QString KEY_THEME_ID;
    static const QString DARK_BLACK; // always dark
    static const QString WHITE;      // always light

    // Stores the id without waiting for the write; no id (follow the system) removes the key.
    static void setTheme(const std::optional<QString> &id);
    static std::optional<QString> getThemeId();
    // What the theme choice of the settings page does: store the id and retheme at once.
    static void applyChoice(const std::optional<QString> &id);
    // first: the theme for the light slot, second: for the dark slot.
    static std::pair<Theme, Theme> getTheme(const std::optional<QString> &id);
};

// Shared-state holder of the theme id; the shell rebuilds its look when it changes.
class ThemeProvider : public QObject {
    Q_OBJECT
public:
    static ThemeProvider *instance();
    // First read from the store when the holder is first used.
    std::optional<QString> themeId() const { return m_id; }
    void setThemeId(const std::optional<QString> &id);
    // Forgets the held value so the next instance() reads the store again (restart in tests).
    static void resetForTest();

signals:
    void changed();

private:
    ThemeProvider();
    std::optional<QString> m_id;
};
