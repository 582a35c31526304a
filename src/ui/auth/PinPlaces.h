#pragma once
#include <QColor>
#include <QWidget>

// The row of four PIN places: a filled mark for each typed digit (never the digit itself), an
// open circle for each place still empty.
class PinPlaces : public QWidget {
    Q_OBJECT
public:
    struct Style {
        int cell = 24;        // one place, square
        int gap = 0;          // room on each side of a place
        int openDiameter = 16;
        qreal openOpacity = 1.0;
        bool useHintForOpen = false; // else a neutral grey
        bool checkMark = false;      // typed: a check circle in the secondary colour
    };
    explicit PinPlaces(const Style &style, QWidget *parent = nullptr);
    void setCount(int typed);
    int count() const { return m_count; }
    // A short side-to-side shake (a refused entry); at once without the kit's animations.
    void shake();
    bool isShaking() const { return m_shakes > 0; }
    int shakesStarted() const { return m_shakesStarted; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Style m_style;
    int m_count = 0;
    qreal m_shift = 0;
    int m_shakes = 0;
    int m_shakesStarted = 0;
};
