#pragma once
#include <QWidget>
#include <functional>

// The app lock over the whole window: the unlock panel of the lock type on the card colour at
// 90 %. It has no way back; the root screen removes it once unlocked (callback true).
class LocalAuthPage : public QWidget {
    Q_OBJECT
public:
    LocalAuthPage(int protectType, std::function<void(bool)> onUnlock, QWidget *parent = nullptr);
    QWidget *panel() const { return m_panel; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *m_panel = nullptr;
};
