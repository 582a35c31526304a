#pragma once
#include <QCoroTask>
#include <QString>
#include <optional>

class QWidget;

// The public-beta QQ group: offered only where QQ or TIM is installed (never on desktop systems)
// and the server configuration names the group.
class QQGroupHandler {
public:
    QCoro::Task<> init();
    bool isEnabled() const;
    QCoro::Task<bool> joinQQGroup(QWidget *context);

private:
    QCoro::Task<> _handleIsQQInstalled();
    std::optional<bool> m_installed;
    std::optional<QString> m_number;
    std::optional<QString> m_key;
};
