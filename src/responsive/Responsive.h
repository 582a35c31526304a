#pragma once
#include <QPointer>
#include <QSizeF>
#include <QWidget>

// Width classes of the window: desktop from 1100, tablet from 500, mobile below. The tests read
// the size of the window that holds the given widget, not the space its parent offers.
class Responsive {
public:
    enum class Layout { Mobile, Tablet, Desktop };

    static QSizeF windowSize(const QWidget *context);

    static bool isDesktop(const QSizeF &s) { return s.width() >= 1100; }
    static bool isTablet(const QSizeF &s) { return s.width() >= 500 && s.width() < 1100; }
    static bool isSmallTablet(const QSizeF &s) { return s.width() >= 500 && s.width() < 768; }
    static bool isSmallPhone(const QSizeF &s) { return s.width() <= 375; }
    static bool isMobile(const QSizeF &s) { return qMin(s.width(), s.height()) < 500; }
    static bool isLandscape(const QSizeF &s) { return s.width() > s.height(); }
    static Layout layoutOf(const QSizeF &s);

    static bool isDesktop(const QWidget *c) { return isDesktop(windowSize(c)); }
    static bool isTablet(const QWidget *c) { return isTablet(windowSize(c)); }
    static bool isSmallTablet(const QWidget *c) { return isSmallTablet(windowSize(c)); }
    static bool isSmallPhone(const QWidget *c) { return isSmallPhone(windowSize(c)); }
    static bool isMobile(const QWidget *c) { return isMobile(windowSize(c)); }
    static Layout layoutOf(const QWidget *c) { return layoutOf(windowSize(c)); }

    static double getItemSlideRatio(const QWidget *c) { return isMobile(c) ? 0.7 : 0.5; }
    static double getAssetItemSlideRatio(const QWidget *c) { return getItemSlideRatio(c); }
    // Kept from the first call for the whole run.
    static double devicePixelRatio(const QWidget *c);
    static double getPixelSize(const QWidget *c, double size) { return size * devicePixelRatio(c); }
    static bool shouldCompatMobile2Pad(const QWidget *c) { return isLandscape(windowSize(c)); }
};

// Landscape: wider than high (a square window is portrait).
namespace device_layout {
inline bool isLandscapeScreen(const QWidget *c) { return Responsive::isLandscape(Responsive::windowSize(c)); }
} // namespace device_layout

// Watches the top-level window of a widget and calls back when its size changes; views that
// choose a child by width class use it.
class WindowSizeWatcher : public QObject {
    Q_OBJECT
public:
    explicit WindowSizeWatcher(QWidget *owner);

signals:
    void windowResized();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rewatch();
    QWidget *m_owner;
    QPointer<QWidget> m_window;
};
