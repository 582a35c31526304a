#pragma once
#include <QList>
#include <QWidget>
#include <functional>

class QVariantAnimation;

// Pages side by side, one shown at a time: a chosen page slides in (400 ms, ease), and a
// horizontal drag swipes to the neighbour. Every page keeps its state while another is shown.
class SlidingPages : public QWidget {
    Q_OBJECT
public:
    explicit SlidingPages(QWidget *parent = nullptr);

    void addPage(QWidget *page);
    int count() const { return int(m_pages.size()); }
    int currentIndex() const { return m_index; }
    QWidget *page(int i) const { return m_pages.value(i); }
    // Moves to the page, sliding unless animate is false or animations are off.
    void setCurrentIndex(int index, bool animate = true);
    bool isSliding() const;

    static constexpr int kSlideMs = 400;

signals:
    // A swipe (not a call of setCurrentIndex) settled on another page.
    void swipedTo(int index);

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void place();
    void settleDrag();

    QList<QWidget *> m_pages;
    int m_index = 0;
    double m_offset = 0;   // in pages: 1.5 shows half of page 1 and half of page 2
    QVariantAnimation *m_anim;
    bool m_pressed = false, m_dragging = false;
    int m_pressX = 0, m_pressY = 0;
    double m_pressOffset = 0;
};
