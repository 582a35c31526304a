#pragma once
#include <QColor>
#include <QWidget>

class QTimer;

// The iOS-style spinner: twelve fading spokes turning while visible.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ActivityIndicator(int size = 20, QWidget *parent = nullptr);
    void setColor(const QColor &c); // invalid: the scheme's on-surface colour
    bool isSpinning() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    QTimer *m_timer;
    int m_step = 0;
    QColor m_color;
};
