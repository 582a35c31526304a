/*
 * Builds the windows, test rows and file name endings that screenshot tests share, and writes the
 * pictures. A row's width and theme set up the window, and the same pair gives the name ending,
 * which keeps the pictures of different rows apart. The theme is set on a shared provider, not on
 * one window, so it stays in force until it is set again.
 */
#include "common/Screenshots.h"

#include "ui/base/BasePage.h"
#include "ui/base/HomeWindow.h"
#include "ui/theme/ThemeHelper.h"

#include <QCoreApplication>
#include <QCursor>
#include <QImage>
#include <QTest>

namespace shots {

// The offscreen cursor rests at the top-left corner, where it would hover the first bar button
// of every picture.
static void parkCursor()
{
    QCursor::setPos(-10000, -10000);
}

HomeWindow *window(int width, int height, bool dark)
{
    setTheme(dark);
    parkCursor();
    auto *w = new HomeWindow;
    // Lifts the window's minimum size, which would otherwise keep resize() from going below it at
    // narrow widths.
    w->setMinimumSize(0, 0);
    w->resize(width, height);
    w->show();
    return w;
}

HomeWindow *pageWindow(int width, int height)
{
    parkCursor();
    auto *w = new HomeWindow;
    w->resize(width, height);
    w->pushPage(new BasePage);
    w->show();
    return w;
}

bool save(QWidget *w, const QString &dir, const QString &name, int settleMs)
{
    if (settleMs > 0)
        QTest::qWait(settleMs);
    // Handles pending events even when settleMs is 0 and nothing was waited for.
    QCoreApplication::processEvents();
    const QImage img = w->grab().toImage();
    // The folder is not created here; when it is missing, saving fails and the result is false.
    return !img.isNull() && img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void addWidthThemeRows(const QList<int> &widths)
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    // mid(1) drops the leading underscore: "_400_light" becomes the row "400_light".
    for (int w : widths)
        for (bool d : {false, true})
            QTest::newRow(qPrintable(suffix(w, d).mid(1))) << w << d;
}

QString suffix(int width, bool dark)
{
    return QStringLiteral("_%1_%2").arg(width).arg(dark ? "dark" : "light");
}

void setTheme(bool dark)
{
    ThemeProvider::instance()->setThemeId(dark ? ThemeHelper::DARK_BLACK : ThemeHelper::WHITE);
}

void addDeviceRows()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("dark");
    for (bool dark : {false, true}) {
        const char *theme = dark ? "_dark" : "";
        for (const auto &[name, width] : {std::pair{"phone", 400}, std::pair{"tablet", 800}, std::pair{"desktop", 1280}})
            QTest::newRow(qPrintable(QStringLiteral("%1%2").arg(QLatin1String(name), QLatin1String(theme))))
                << width << deviceHeight(width) << dark;
    }
}

int deviceHeight(int width)
{
    // A width between two rows takes the height of the narrower one: 1000 gives 1000, and 600
    // gives 800.
    return width >= 1280 ? 800 : width >= 800 ? 1000 : 800;
}

QString deviceSuffix(int width, bool dark)
{
    return QString::number(width) + (dark ? QStringLiteral("_dark") : QString());
}

} // namespace shots
