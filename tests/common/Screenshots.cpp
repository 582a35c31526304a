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
    ThemeProvider::instance()->setThemeId(dark ? ThemeHelper::DARK_BLACK : ThemeHelper::WHITE);
    parkCursor();
    auto *w = new HomeWindow;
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

bool save(QWidget *w, const QString &dir, const QString &name)
{
    QCoreApplication::processEvents();
    const QImage img = w->grab().toImage();
    return !img.isNull() && img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void addWidthThemeRows(const QList<int> &widths)
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    for (int w : widths)
        for (bool d : {false, true})
            QTest::newRow(qPrintable(suffix(w, d).mid(1))) << w << d;
}

QString suffix(int width, bool dark)
{
    return QStringLiteral("_%1_%2").arg(width).arg(dark ? "dark" : "light");
}

} // namespace shots
