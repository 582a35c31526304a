#pragma once
#include <QPointer>
#include <QWidget>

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

signals:
    void closed();
    // The barrier was tapped (emitted before a dismissal it causes).
    void barrierTapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QRect panelRect() const;
    Kind m_kind;
    QWidget *m_panel;
    QWidget *m_content;
    bool m_barrierDismissible = true;
    bool m_fullHeight = false;
    bool m_closing = false;
};

// Closes the overlay holding this widget, if any. Returns whether one was closed.
bool closeOverlayOf(QWidget *w);
