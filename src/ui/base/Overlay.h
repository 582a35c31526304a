#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>

// A layer over the whole main window: a barrier (dimmed or clear) and one panel holding the
// content. Sheets, dialogs and the loading dialog are overlays. Closing deletes it.
class Overlay : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Sheet, Dialog, Loading };

    Overlay(Kind kind, QWidget *content, QWidget *parent = nullptr);
    Kind kind() const { return m_kind; }
    QWidget *content() const { return m_content; }
    QWidget *panel() const { return m_panel; }

    // A tap on the barrier closes the overlay (default true).
    void setBarrierDismissible(bool on) { m_barrierDismissible = on; }
    bool barrierDismissible() const { return m_barrierDismissible; }
    // Sheets only: the panel may grow to 80 % of the window and is at least 40 % on narrow windows.
    void setFullHeight(bool on) { m_fullHeight = on; }
    bool isClosing() const { return m_closing; }

    // Places the panel for the current window size.
    void relayout();
    // Closes the overlay (idempotent); emits closed() once, then deletes itself.
    void dismiss();
    // What a tap on the barrier does: reports it, then closes the overlay when that is allowed.
    void tapBarrier();

    // The widget that had the keyboard focus before the overlay opened: it gets it back.
    void setReturnFocus(QWidget *w) { m_returnFocus = w; }
    QWidget *returnFocus() const { return m_returnFocus; }

    // The widget the overlay was opened from and the page holding it (null when opened from no
    // page); the overlay closes with them, so its buttons never call into a page that is gone.
    void setOpener(QWidget *opener, QWidget *page)
    {
        m_opener = opener;
        m_ownerPage = page;
    }
    QWidget *opener() const { return m_opener; }
    QWidget *ownerPage() const { return m_ownerPage; }

    // How far the open motion has come (0 closed .. 1 open); 1 at once without animations.
    qreal openProgress() const { return m_progress; }
    bool isAnimating() const;

signals:
    void closed();
    // The barrier was tapped (emitted before a dismissal it causes).
    void barrierTapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *e) override;
    // Tab and Shift+Tab cycle through the overlay's own widgets only.
    bool focusNextPrevChild(bool next) override;

private:
    QRect panelRect() const;
    void placePanel();
    void animateTo(qreal target, int durationMs, std::function<void()> done);
    Kind m_kind;
    QWidget *m_panel;
    QWidget *m_content;
    bool m_barrierDismissible = true;
    bool m_fullHeight = false;
    bool m_closing = false;
    bool m_shownOnce = false;
    qreal m_progress = 1.0;
    class QVariantAnimation *m_anim = nullptr;
    QPointer<QWidget> m_returnFocus;
    QPointer<QWidget> m_opener;
    QPointer<QWidget> m_ownerPage;
};

// Closes the overlay holding this widget, if any. Returns whether one was closed.
bool closeOverlayOf(QWidget *w);
