/*
 * Posts one local file as a multipart form and reads the stored object's key out of the JSON
 * reply. The address comes from a process-wide override first, then the saved preference, then the
 * deployment value, and is looked up again for each upload. An unreadable file, a failed transfer
 * or an unusable reply gives an empty result.
 */
#include "core/network/ObjectUpload.h"

#include "bean/json_bounded.h"
#include "core/kv/KV.h"
#include "core/network/CappedBody.h"
#include "deploy_config.h"
#include "utils/logger.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <memory>

namespace object_upload {
namespace {
// Holds the one override that uploadUrl reads and setUploadUrl writes. Nothing locks it, so it
// should not be set while another thread starts an upload.
QString &uploadUrlOverride()
{
    static QString url;
    return url;
}

QHttpPart textPart(const char *name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(name)));
    part.setBody(value.toUtf8());
    return part;
}
} // namespace

QString uploadUrl()
{
    if (!uploadUrlOverride().isEmpty())
        return uploadUrlOverride();
    // A missing preference and an empty one count the same: both fall through to the deployment
    // value.
    const QString configured = KV::getSysString(QStringLiteral("record_upload_url")).value_or(QString());
    return configured.isEmpty() ? QString::fromUtf8(deploy::kUploadUrl) : configured;
}

void setUploadUrl(const QString &url) { uploadUrlOverride() = url; }

QCoro::Task<std::optional<QString>> uploadFile(QString path, QString key, QString token, Progress onProgress,
                                               QString fileName)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        logger::w(QStringLiteral("upload: cannot read the file: ") + file->errorString());
        co_return std::nullopt;
    }
    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multi->append(textPart("token", token));
    multi->append(textPart("key", key));
    QHttpPart filePart;
    // Only the file's own name goes out, never the folders above it.
    QString name = fileName.isEmpty() ? QFileInfo(path).fileName() : QFileInfo(fileName).fileName();
    // A quote inside the name would end the quoted filename early; a"b.png goes out as ab.png.
    name.remove(QLatin1Char('"'));
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(name));
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    filePart.setBodyDevice(file.get());
    // setBodyDevice does not take ownership, and the file is read while the upload runs. It
    // therefore belongs to the multipart, which in turn belongs to the reply.
    file.release()->setParent(multi);
    multi->append(filePart);

    QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(uploadUrl())};
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply *reply = nam.post(request, multi);
    multi->setParent(reply);
    // Declared after nam, so the reply is destroyed first. The other way round, the manager would
    // delete its child reply and owner would delete it again.
    std::unique_ptr<QNetworkReply> owner(reply);
    CappedBody received(reply);
    if (onProgress) {
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [onProgress](qint64 sent, qint64 total) {
            // The total can be 0 or -1 (unknown), which gives no fraction; 50 of 200 bytes reports
            // 0.25.
            if (total > 0)
                onProgress(double(sent) / double(total));
        });
    }
    co_await qCoro(reply).waitForFinished();
    if (!received.finish()) {
        logger::w(QStringLiteral("upload reply larger than %1 bytes").arg(CappedBody::kMaxBytes));
        co_return std::nullopt;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Without any HTTP response the attribute is empty and the status logs as 0.
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        logger::w(QStringLiteral("upload failed: HTTP %1").arg(status));
        co_return std::nullopt;
    }
    try {
        const Json body = json_utils::parseBounded(received.take());
        // A readable reply without a text "key" is also a failure, but it leaves no log line.
        if (body.is_object() && body.contains("key") && body["key"].is_string())
            co_return QString::fromStdString(body["key"].get<std::string>());
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("upload reply unreadable: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

} // namespace object_upload
