#pragma once
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

// Switches the app lock's methods on and off, or removes the lock. Every change is stored at
// once and reported to onChanged with the new type.
class SecurityProtectOptionSheet : public QWidget {
    Q_OBJECT
public:
    explicit SecurityProtectOptionSheet(std::function<void(int)> onChanged = {}, QWidget *parent = nullptr);
    int type() const { return m_type; }

    void toggleBio();
    void toggleCode();
    void clearAuth();

private:
    void redraw();
    // Stores the type (and the PIN's record), then shows and announces what is stored. Without a
    // PIN that is done before it returns; with one, once its record is made off the interface
    // thread, and then `then` runs (when the sheet still exists).
    void store(int type, const std::optional<QString> &code = std::nullopt, std::function<void()> then = {});
    void afterStore(int type);
    std::function<void(int)> m_onChanged;
    int m_type = -1;
    QVBoxLayout *m_rows;
};
