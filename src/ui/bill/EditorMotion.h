#pragma once
#include <QEasingCurve>
#include <QWidget>

class QScrollArea;
class QStackedWidget;

// The short movements of the bill editor: chips that come and go, the fee line sliding in and
// out, and the chips row scrolling a chip into view. They follow the kit's switch (kit_anim), so
// tests and KELORA_NO_ANIMATIONS=1 make every change immediate.
namespace editor_motion {

constexpr int kChipMs = 200;
constexpr int kFeeLineMs = 300;
constexpr int kScrollMs = 200;
constexpr int kPageMs = 200;

bool enabled();
QEasingCurve fastOutSlowIn();

// Shows or hides w; with animations on it grows from, or shrinks to, no width first.
void setShownAnimated(QWidget *w, bool shown);
// The state last asked of setShownAnimated (a hiding widget is already "not shown").
bool isShown(const QWidget *w);

// Scrolls the row so that the right end x (in the row's content) meets the viewport's right
// edge, when it lies beyond it.
void scrollRowTo(QScrollArea *row, int rightEnd);

// Makes page index current; with animations on the new page slides in from the side of its tab
// while a picture of the old one slides out.
void slideToPage(QStackedWidget *pages, int index);

} // namespace editor_motion

// One child that slides in from below (two of its heights) and back out; clipped to the box.
class SlideBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int offset READ offset WRITE setOffset)
public:
    explicit SlideBox(QWidget *child, QWidget *parent = nullptr);
    int offset() const { return m_offset; }
    void setOffset(int y);
    // Brings the child into view (show) or moves it out and hides the box (hide).
    void slideIn();
    void slideOut();
    bool isIn() const { return m_in; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void place();
    QWidget *m_child;
    int m_offset = 0;
    bool m_in = false;
};
