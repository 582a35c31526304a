/*
 * Takes the QQ group's number and key from the server configuration and asks the host platform to
 * open the group with them. init() has to finish first: until then all three fields are unset, so
 * isEnabled() answers no and joinQQGroup() ends with a toast.
 */
#include "ui/settings/QQGroupHandler.h"

#include "core/config/UserApiConfigs.h"
#include "core/functions.h"
#include "platform/HostChannel.h"
#include "platform/LoginKits.h"
#include "texts/S.h"
#include "utils/logger.h"

QCoro::Task<> QQGroupHandler::init()
{
    m_number = ApiConfigs::getString(QStringLiteral("contact_qq_group_num"));
    m_key = ApiConfigs::getString(QStringLiteral("contact_qq_group_key"));
    co_await _handleIsQQInstalled();
}

QCoro::Task<> QQGroupHandler::_handleIsQQInstalled()
{
    // Desktop systems have no QQ kit to ask.
    if (login_kits::isPCDevice()) {
        m_installed = false;
    }
    logger::d(QStringLiteral("QQ已经安装=") + (m_installed.value_or(false) ? QStringLiteral("true") : QStringLiteral("false")));
    co_return;
}

bool QQGroupHandler::isEnabled() const
{
    // The number only has to be present, while the key must also hold text; an unset install
    // answer counts as no.
    return m_installed.value_or(false) && m_number.has_value() && m_key.has_value() && !m_key->isEmpty();
}

QCoro::Task<bool> QQGroupHandler::joinQQGroup(QWidget *)
{
    if (!m_installed.value_or(false)) {
        functions::toast(S::qq_app_not_found());
        co_return false;
    }
    QVariantMap args;
    args.insert(QStringLiteral("number"), m_number.value_or(QString()));
    args.insert(QStringLiteral("key"), m_key.value_or(QString()));
    try {
        co_await host_channel::invokeMethod(QStringLiteral("openUrlSchema"), args);
        // True means that the host took the call without raising either error below, not that the
        // user has joined.
        co_return true;
    } catch (const host_channel::PlatformError &e) {
        logger::w(QStringLiteral("OpenUrlScheme Failed:") + QString::fromUtf8(e.what()));
    } catch (const host_channel::MissingHandler &e) {
        logger::w(QStringLiteral("OpenUrlScheme Failed:") + QString::fromUtf8(e.what()));
    }
    co_return false;
}
