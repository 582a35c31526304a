#pragma once
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

class Overlay;
class ToastLayer;

// The main window: a stack of pages, the overlays over them (sheets, dialogs) and the toast
// layer on top. Esc closes the top overlay, else pops the top page.
class HomeWindow : public QWidget {
    Q_OBJECT
public:
    explicit HomeWindow(QWidget *parent = nullptr);
    ~HomeWindow() override;

    // The window pages and overlays go to: the one holding the widget, else the program's main one.
    static HomeWindow *of(const QWidget *context);
    static HomeWindow *main();
    static void setMain(HomeWindow *w);

    // Pages. The first page pushed is the root and is never popped.
    void pushPage(QWidget *page);
    bool popPage();
    // Removes the page holding the widget, wherever it is in the stack; the pages above it stay
    // as they are. False (and nothing changes) when the widget is on no page of this stack, or on
    // the root page.
    bool popPage(QWidget *page);
    QWidget *topPage() const;
    int pageCount() const { return m_pages->count(); }

    // Overlays. One shown under a page that is pushed later waits hidden until that page pops;
    // topOverlay and overlayCount see only the overlays over the top page. The overlay belongs to
    // the page holding context (the innermost page, also one shown beside the navigation; an
    // overlay opened from another overlay belongs to that one's page) and closes when that page
    // is popped or destroyed.
    void showOverlay(Overlay *overlay, QWidget *context = nullptr);
    // Closes the overlays opened from within root or belonging to a page inside it: for a part
    // of a page that is about to be replaced.
    void dismissOverlaysOf(const QWidget *root);
    // An overlay of the lock layer itself (its help sheet): above the lock and usable.
    void showOverlayOverLock(Overlay *overlay);
    Overlay *topOverlay() const;
    int overlayCount() const;

    ToastLayer *toasts() const { return m_toasts; }
    // The app lock: covers every page and overlay; while it is up, nothing below takes input and
    // Esc does nothing. Null removes it (the caller owns its deletion).
    void setLockLayer(QWidget *lock);
    QWidget *lockLayer() const { return m_lock; }

    // A developer overlay kept in the bottom-left corner above everything.
    void setDebugOverlay(QWidget *overlay);

    // What Esc does: closes the top overlay, else pops the top page. Returns whether anything closed.
    // A loading dialog on top is treated like a tap on it: only a dismissible one closes.
    bool handleBack();

signals:
    void resized(QSize size);
    void pageChanged();

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    void restack();
    // The stack index of the page holding the widget; -1 when it is on none of them.
    int pageIndexOf(const QWidget *w) const;
    bool isCovered(const Overlay *o) const;
    // What keeps the keyboard while it is up (the top overlay, or the lock and its own
    // overlays); null when the top page has it.
    QWidget *keyboardScope() const;
    void showOverlaysOfTopPage();
    QStackedWidget *m_pages;
    QList<QPointer<Overlay>> m_overlays;
    ToastLayer *m_toasts;
    QPointer<QWidget> m_debugOverlay;
    QPointer<QWidget> m_lock;
};

namespace base {
// Pushes a page on the page stack of the window holding context (the main window when none).
// A BasePage gets its event registration once it is on the stack.
void gotoPage(QWidget *context, QWidget *page);
// Closes the page holding context (see HomeWindow::popPage(QWidget *)). A page that closes itself
// after a request thus never takes down a page the user opened over it meanwhile.
bool popPage(QWidget *context);
} // namespace base
