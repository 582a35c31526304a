#pragma once
#include <QWidget>

// Toasts over every page: centred, black at 87 %, radius 10, white 15 px text, 2000 ms each, fading
// in and out in 250 ms. A new toast does not dismiss one still showing (they stack); touches
// pass through.
class ToastLayer : public QWidget {
    Q_OBJECT
public:
    explicit ToastLayer(QWidget *parent = nullptr);
    void showToast(const QString &text, bool isError = false);
    // Texts currently on screen, oldest first.
    QStringList visibleTexts() const;

    static constexpr int kShowMs = 2000;
    static constexpr int kFadeMs = 250;
    // Space around a toast's text, left and right / above and below.
    static constexpr int kPadH = 8;
    static constexpr int kPadV = 4;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void placeAll();
};
