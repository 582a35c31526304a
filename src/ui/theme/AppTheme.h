#pragma once
#include "ui/theme/Theme.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QWidget;

// The theme in force. It follows the theme holder and, when the choice follows the system, the
// desktop's colour scheme (read from the platform palette's window lightness; Qt 6.4 has no
// direct dark-mode query).
class AppTheme : public QObject {
    Q_OBJECT
public:
    static AppTheme *instance();
    static const Theme &current();
    static bool isDark() { return current().dark; }

    // Widgets whose palette and style sheet follow the theme (the main window, detached test views).
    void attach(QWidget *root);
    // Recomputes the theme from the holder and the system scheme; emits changed() when it differs.
    void refresh();
    // Runs apply with the theme now and again after every theme change while context lives: for
    // colours a widget is handed once (style sheets, palettes, fills) instead of painting them.
    static void follow(QObject *context, std::function<void(const Theme &)> apply);

    // Whether the desktop currently prefers a dark scheme.
    static bool systemPrefersDark();
    // Tests pin the system scheme; nullopt reads the platform palette again.
    static void setSystemDarkForTest(std::optional<bool> dark);

    // The light theme when darkMode is false, else the dark one.
    static Theme build(bool darkMode = false);

    struct ListTitleArgs {
        std::function<void()> onTap;
        std::optional<TextStyle> trailingStyle; // absent: a plain 14 px style
        QWidget *trailingWidget = nullptr;      // wins over the trailing text
    };
    // A label-and-value row: the title in the medium-body style, then the trailing widget or
    // the trailing text (empty when none); a tap runs onTap.
    static QWidget *buildListTitle(const QString &title, const std::optional<QString> &trailing,
                                   const ListTitleArgs &args);
    static QWidget *buildListTitle(const QString &title, const std::optional<QString> &trailing = std::nullopt);

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppTheme();
    void applyTo(QWidget *w);
    Theme m_theme;
    QList<QPointer<QWidget>> m_roots;
};
