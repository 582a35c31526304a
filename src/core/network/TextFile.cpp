/*
 * Fetches a text file with one GET and checks, in this order, size, status and encoding; the first
 * check that fails decides the error text.
 */
#include "core/network/TextFile.h"

#include "core/network/AppNetwork.h"
#include "core/network/CappedBody.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>

namespace text_file {
namespace {
constexpr int kTimeoutMs = 15000;

QNetworkAccessManager *network()
{
    // The QPointer turns null if the manager is destroyed, so no dangling pointer is handed on.
    static QPointer<QNetworkAccessManager> nam;
    return app_network::manager(nam);
}
} // namespace

QCoro::Task<Result> get(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply *reply = network()->get(request);
    CappedBody received(reply);
    co_await qCoro(reply).waitForFinished();
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    if (!received.finish())
        co_return Result{std::nullopt, QStringLiteral("larger than %1 bytes").arg(CappedBody::kMaxBytes)};
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200)
        co_return Result{std::nullopt, QStringLiteral("status %1").arg(status)};
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(received.take());
    // Bad bytes do not stop the decoder, so the error flag must be checked after decoding.
    if (decoder.hasError())
        co_return Result{std::nullopt, QStringLiteral("not UTF-8")};
    co_return Result{text, QString()};
}

} // namespace text_file
