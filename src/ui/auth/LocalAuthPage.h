#pragma once
#include <QImage>
#include <QWidget>
#include <functional>

// The app lock over the whole window: the unlock panel of the lock type on the card colour at
// 90 % over a blurred picture of what lies beneath. It has no way back; the root screen removes
// it once unlocked (callback true).
class LocalAuthPage : public QWidget {
    Q_OBJECT
public:
    LocalAuthPage(int protectType, std::function<void(bool)> onUnlock, QWidget *parent = nullptr);
    QWidget *panel() const { return m_panel; }

    // The blurred picture of what lies beneath (null until shown over something).
    const QImage &backdrop() const { return m_backdrop; }
    // A Gaussian-like blur (three box passes each way) of the given radius in pixels.
    static QImage blurred(const QImage &source, int radius);

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void takeBackdrop();
    QWidget *m_panel = nullptr;
    QImage m_backdrop;
    bool m_taking = false;
};
