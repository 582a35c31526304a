#pragma once
#include "ui/common/Icons.h"
#include "ui/theme/Theme.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;

// The top bar of the program's pages: 56 high, flat, surface-coloured, title at the start (or
// centred), actions at the end, a 0.5 px bottom line in light themes. A tap on the bar either
// scrolls the page's list to the top or runs onTap.
class KLAppBar : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QWidget *titleWidget = nullptr;
        QWidget *leading = nullptr;
        KIcon leadingIcon = KIcon::None; // set: a button that closes the page
        bool implyLeading = true;        // no leading: a back button on pages that can go back
        QList<QWidget *> actions;
        QColor backgroundColor;          // invalid: the scheme's surface colour
        bool withDivider = true;
        bool centerTitle = false;
        QScrollArea *scrollToTopTarget = nullptr; // set: a tap scrolls it to the top
        std::function<void()> onTap;
    };

    explicit KLAppBar(const Options &o, QWidget *parent = nullptr);
    explicit KLAppBar(const QString &title, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {400, kHeight}; }
    static constexpr int kHeight = 56;

    void setTitle(const QString &t);
    QString title() const;
    bool hasTapAction() const;
    bool showsDivider() const;

    // A bar button: an icon when given, else a text button. Taps run onPressed.
    static QWidget *buildSimpleBarAction(std::function<void()> onPressed, KIcon icon = KIcon::None,
                                         const QString &title = QString(), const QString &tooltip = QString(),
                                         const QColor &iconColor = QColor());

    struct BarAction {
        KIcon icon = KIcon::None;
        QString iconAsset;       // a packaged image, e.g. "assets/icons/ic_appbar_add.png"
        QColor iconColor;        // invalid: the bar's toolbar text colour
        QString title;
        std::optional<TextStyle> titleTextStyle;
        QString tooltips;
    };
    // The same with a packaged image: icon first, then iconAsset (24 px, tinted), then a text
    // button. A tap vibrates first, then runs onPressed.
    static QWidget *buildSimpleBarAction(std::function<void()> onPressed, const BarAction &a);
    // The help button of a page: the help icon with the tooltip "帮助".
    static QWidget *buildHelpAction(std::function<void()> onPressed);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool event(QEvent *e) override;

private:
    void build();
    void placeCentredTitle();
    Options m_o;
    QLabel *m_title = nullptr;
    QWidget *m_titleView = nullptr; // the centred title, placed by hand
    int m_titleSlot = -1; // the layout index of the centred title's place; -1 when it is laid out
    QPointer<QWidget> m_back;
};

// Any bar-like view (56 high) whose taps run onTap; the home pages wrap their own bars in it.
class ClickableAppBar : public QWidget {
    Q_OBJECT
public:
    ClickableAppBar(QWidget *child, std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_onTap;
};

// Smooth scroll of a list back to its top (1 s, ease-out-circ); nothing when no list is there.
namespace base {
void commonScrollToTop(QScrollArea *area);
}
