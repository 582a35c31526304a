/*
 * Refreshes the API host from a small text file, at most once per expiry period. The address comes
 * from the override when one is set, else from the deploy configuration, and Configs decides
 * whether the text is accepted. Failures are logged and swallowed, so awaiting callers carry on
 * with the host they had.
 */
#include "core/network/api_host_helper.h"

#include "core/Configs.h"
#include "core/functions.h"
#include "core/network/TextFile.h"
#include "deploy_config.h"
#include "utils/logger.h"

#include <QUrl>

namespace api_host_helper {
namespace {
QString &hostFileOverride()
{
    // Built on first use, so the setter also works during static initialisation.
    static QString s;
    return s;
}
const QString kStampKey = QStringLiteral("refresh_api_host_v20");
} // namespace

void setHostFileUrl(const QString &url) { hostFileOverride() = url; }

QCoro::Task<> refresh_api_host()
{
    try {
        // 43200000 ms is 12 × 3600000, twelve hours.
        if (!functions::isExpired(kStampKey, 43200000)) {
            logger::d(QStringLiteral("=========无需更新 Host"));
            co_return;
        }
        const QString url = hostFileOverride().isEmpty() ? QString::fromUtf8(deploy::kHostFileUrl)
                                                         : hostFileOverride();
        const text_file::Result file = co_await text_file::get(QUrl(url));
        // Returning before the stamp is recorded lets the next call try again.
        if (!file.text) {
            logger::w(QStringLiteral("=========Host 读取失败 ") + file.error);
            co_return;
        }
        const QString text = *file.text;
        logger::d(QStringLiteral("=========更新结果 ") + text);
        if (text.trimmed().isEmpty())
            co_return;
        // The stamp counts only an accepted host, so a bad file is read again next time.
        if (Configs::updateAPIHost(text))
            functions::recordExpire(kStampKey);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("=========Host 更新失败 ") + QString::fromUtf8(e.what()));
    }
}

} // namespace api_host_helper
