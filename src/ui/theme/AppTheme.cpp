#include "ui/theme/AppTheme.h"

#include "ui/theme/ThemeHelper.h"
#include "ui/widget/ListTitleRow.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {
std::optional<bool> g_systemDarkOverride;
} // namespace

AppTheme::AppTheme()
{
    // The window's theme palette reaches the widgets below its style sheet only with this on.
    QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles, true);
    const auto pair = ThemeHelper::getTheme(ThemeProvider::instance()->themeId());
    m_theme = systemPrefersDark() ? pair.second : pair.first;
    connect(ThemeProvider::instance(), &ThemeProvider::changed, this, &AppTheme::refresh);
    if (qApp)
        qApp->installEventFilter(this);
}

AppTheme *AppTheme::instance()
{
    static AppTheme *t = new AppTheme;
    return t;
}

const Theme &AppTheme::current() { return instance()->m_theme; }

Theme AppTheme::build(bool darkMode) { return ThemeBuilder::getThemeData(darkMode ? -1 : 0); }

bool AppTheme::systemPrefersDark()
{
    if (g_systemDarkOverride)
        return *g_systemDarkOverride;
    // The application palette is the platform's: the program styles its own windows only.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void AppTheme::setSystemDarkForTest(std::optional<bool> dark)
{
    g_systemDarkOverride = dark;
    instance()->refresh();
}

void AppTheme::refresh()
{
    // The provider may have been replaced (tests simulate restarts).
    connect(ThemeProvider::instance(), &ThemeProvider::changed, this, &AppTheme::refresh, Qt::UniqueConnection);
    const auto pair = ThemeHelper::getTheme(ThemeProvider::instance()->themeId());
    const Theme next = systemPrefersDark() ? pair.second : pair.first;
    if (next.dark == m_theme.dark)
        return;
    m_theme = next;
    for (const QPointer<QWidget> &w : std::as_const(m_roots))
        if (w)
            applyTo(w);
    emit changed();
}

void AppTheme::follow(QObject *context, std::function<void(const Theme &)> apply)
{
    apply(current());
    connect(instance(), &AppTheme::changed, context, [apply = std::move(apply)] { apply(current()); });
}

void AppTheme::attach(QWidget *root)
{
    m_roots.removeAll(nullptr);
    if (!m_roots.contains(root))
        m_roots.append(root);
    applyTo(root);
}

void AppTheme::applyTo(QWidget *w)
{
    // A widget under a style sheet keeps the palette it had when the sheet was applied; the sheet
    // is taken off first so the new palette reaches every child.
    w->setStyleSheet(QString());
    w->setPalette(m_theme.palette());
    w->setStyleSheet(m_theme.styleSheet());
    w->update();
}

bool AppTheme::eventFilter(QObject *watched, QEvent *event)
{
    // The desktop switched its scheme: only a choice that follows the system reacts.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        refresh();
    return QObject::eventFilter(watched, event);
}

QWidget *AppTheme::buildListTitle(const QString &title, const std::optional<QString> &trailing, const ListTitleArgs &args)
{
    return new ListTitleRow(title, trailing, ListTitleRow::Args{args.onTap, args.trailingStyle, args.trailingWidget});
}

QWidget *AppTheme::buildListTitle(const QString &title, const std::optional<QString> &trailing)
{
    return buildListTitle(title, trailing, ListTitleArgs{});
}
