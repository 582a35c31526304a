#pragma once
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <QPointer>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class KLAppBar;

// The logged-in user's account: name and avatar, bindings, login devices, logout and the way to
// deleting the account. It closes itself when nobody is logged in any more.
class AccountInfoPage : public BasePage {
    Q_OBJECT
public:
    explicit AccountInfoPage(QWidget *parent = nullptr);
    ~AccountInfoPage() override;

    bool isReady() const { return m_ready; }
    QString shownName() const { return m_shownName.value_or(QString()); }
    std::optional<QString> newAvatar() const { return m_newAvatar; }

    // Row actions (tests drive them through the rows). A blank name is refused with a message.
    void rename(const QString &text);

protected:
    page_events::EventMap initEventBus() override;
    void onStart() override;

private:
    void rebuild();
    // The name dialog: at most 32 characters; confirming a blank name keeps it open.
    void editName();
    void onAccountEvent();
    QCoro::Task<> _rename(QString name);
    QCoro::Task<> _unbind(qint64 platform);
    QCoro::Task<> _logout();
    // Asks the question; onConfirm runs only while the page is still there.
    void confirm(const QString &title, const QString &message, std::function<void()> onConfirm,
                 const QString &confirmText = QString());

    bool m_ready = false;
    std::optional<QString> m_shownName;
    std::optional<QString> m_newAvatar;
    QVBoxLayout *m_col;
    KLAppBar *m_bar = nullptr;
    QScrollArea *m_scroll = nullptr;
    // The rows under the avatar editor, made again at each redraw.
    QPointer<QWidget> m_rows;
    bool m_closing = false;
};

namespace account_info {
// Stores a new avatar in the session's user and sends it; true when the server took it.
QCoro::Task<bool> saveAvatar(QString avatar);
} // namespace account_info
