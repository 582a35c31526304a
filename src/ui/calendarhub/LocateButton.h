#pragma once
#include "ui/common/Icons.h"

class OpacityFade;

// The app-bar action that brings the calendar back to today: a location pin that fades out while
// today is the chosen day (and takes no clicks or focus then).
class LocateButton : public IconButton {
    Q_OBJECT
public:
    explicit LocateButton(QWidget *parent = nullptr);
    // Fades to fully shown or hidden over 250 ms; animate false jumps there.
    void setShown(bool shown, bool animate = true);
    bool isShown() const;
    qreal opacity() const;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    OpacityFade *m_fade;
};
