#include "core/network/api_host_helper.h"

#include "core/Configs.h"
#include "core/functions.h"
#include "deploy_config.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>

namespace api_host_helper {
namespace {
QString &hostFileOverride()
{
    static QString s;
    return s;
}
const QString kStampKey = QStringLiteral("refresh_api_host_v20");
} // namespace

void setHostFileUrlForTest(const QString &url) { hostFileOverride() = url; }

QCoro::Task<> refresh_api_host()
{
    try {
        if (!functions::isExpired(kStampKey, 43200000)) {
            logger::d(QStringLiteral("=========无需更新 Host"));
            co_return;
        }
        static QPointer<QNetworkAccessManager> nam;
        if (!nam)
            nam = new QNetworkAccessManager(QCoreApplication::instance());
        const QString url = hostFileOverride().isEmpty() ? QString::fromUtf8(deploy::kHostFileUrl)
                                                         : hostFileOverride();
        QNetworkReply *reply = nam->get(QNetworkRequest(QUrl(url)));
        co_await qCoro(reply).waitForFinished();
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            logger::d(QStringLiteral("=========Host 读取失败 %1").arg(status));
            co_return;
        }
        const QByteArray bytes = reply->readAll();
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(bytes);
        if (decoder.hasError()) {
            logger::d(QStringLiteral("=========Host 文件不是 UTF-8"));
            co_return;
        }
        logger::d(QStringLiteral("=========更新结果 ") + text);
        if (text.trimmed().isEmpty())
            co_return;
        // The stamp counts only an accepted host, so a bad file is read again next time.
        if (Configs::updateAPIHost(text))
            functions::recordExpire(kStampKey);
    } catch (const std::exception &e) {
        logger::d(QStringLiteral("=========Host 更新失败 ") + QString::fromUtf8(e.what()));
    }
}

} // namespace api_host_helper
