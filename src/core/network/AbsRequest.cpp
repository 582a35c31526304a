#include "core/network/AbsRequest.h"

#include "bean/json_bounded.h"
#include "core/Configs.h"
#include "core/UiSeams.h"
#include "core/network/AppNetwork.h"
#include "core/network/CappedBody.h"
#include "core/network/ClientInfo.h"
#include "core/network/RequestHooks.h"
#include "core/network/security.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {
std::shared_ptr<HttpClient> &sharedClientSlot()
{
    static std::shared_ptr<HttpClient> c;
    return c;
}
// The whole reply must be in within this many time-outs of the request being out.
constexpr int kDeadlineFactor = 8;
int &defaultTimeoutMs()
{
    static int ms = 15000;
    return ms;
}
QNetworkAccessManager *network()
{
    static QPointer<QNetworkAccessManager> nam;
    return app_network::manager(nam);
}

void putPair(std::optional<TextPairs> &map, const QString &key, const QString &value)
{
    if (key.isEmpty())
        return;
    if (!map)
        map.emplace();
    for (const auto &p : *map)
        if (p.first == key)
            return;
    map->append({key, value});
}

QString doubleText(double v)
{
    // Shortest round-trip form with a ".0" on whole numbers, as the JSON writer gives it.
    return QString::fromStdString(nlohmann::ordered_json(v).dump());
}

void toast(const QString &msg) { seams::showToast(msg, false); }
} // namespace

AbsRequest &AbsRequest::path(const QString &ctrl, const QString &act)
{
    _ctrl = ctrl;
    _act = act;
    _url = ctrl + QLatin1Char('/') + act;
    return *this;
}

AbsRequest &AbsRequest::param(const QString &key, const QString &value)
{
    putPair(_params, key, value);
    return *this;
}

AbsRequest &AbsRequest::param(const QString &key, qint64 value) { return param(key, QString::number(value)); }
AbsRequest &AbsRequest::param(const QString &key, double value) { return param(key, doubleText(value)); }
AbsRequest &AbsRequest::param(const QString &key, bool value)
{
    return param(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

AbsRequest &AbsRequest::param(const QString &key, const QList<qint64> &values)
{
    QStringList parts;
    for (qint64 v : values)
        parts << QString::number(v);
    return param(key, QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']'));
}

AbsRequest &AbsRequest::param(const QString &key, const QStringList &values)
{
    return param(key, QLatin1Char('[') + values.join(QStringLiteral(", ")) + QLatin1Char(']'));
}

AbsRequest &AbsRequest::header(const QString &name, const QString &value)
{
    putPair(_headers, name, value);
    return *this;
}

AbsRequest &AbsRequest::onRequestError(ErrorHook hook)
{
    _errorHook = std::move(hook);
    return *this;
}

QString AbsRequest::getHost() const { return Configs::getAPIHost(); }

void AbsRequest::resetSharedClientForTest() { sharedClientSlot().reset(); }
void AbsRequest::setDefaultTimeoutMsForTest(int ms) { defaultTimeoutMs() = ms > 0 ? ms : 15000; }
std::shared_ptr<HttpClient> AbsRequest::sharedClient() { return sharedClientSlot(); }

void AbsRequest::_beforeRequest()
{
    const QString uid = request_hooks::userId();
    if (!uid.isEmpty())
        param(QStringLiteral("fr"), uid);
}

std::shared_ptr<HttpClient> AbsRequest::_getClient(qint64 timeOutInSec)
{
    if (timeOutInSec < 1) {
        if (!sharedClientSlot())
            sharedClientSlot() = _buildClient(std::nullopt);
        return sharedClientSlot();
    }
    return _buildClient(timeOutInSec);
}

std::shared_ptr<HttpClient> AbsRequest::_buildClient(std::optional<qint64> timeOutInSec)
{
    auto c = std::make_shared<HttpClient>();
    c->baseUrl = getHost();
    c->timeoutMs = timeOutInSec ? int(*timeOutInSec * 1000) : defaultTimeoutMs();
    return c;
}

TextPairs AbsRequest::_buildHeader() const
{
    const QString pkg = client_info::packageId();
    bool ok = false;
    const qint64 versionCode = client_info::buildNumber().toLongLong(&ok);
    if (!ok)
        throw std::runtime_error("build number is not a whole number");
    const QString reqId = security::buildRequestId(versionCode, pkg, _ctrl, _act);
    const QString tok = security::buildRequestToken(reqId, _ctrl, _act);
    const QSize reso = client_info::mainViewPhysicalSize();

    std::optional<TextPairs> h;
    putPair(h, QStringLiteral("Accept"), QStringLiteral("application/json"));
    putPair(h, QStringLiteral("VS"), client_info::buildNumber());
    putPair(h, QStringLiteral("VSN"), form_codec::encodeUriComponent(client_info::versionName()));
    putPair(h, QStringLiteral("os"), client_info::appOs());
    putPair(h, QStringLiteral("devid"), Configs::getDeviceID());
    putPair(h, QStringLiteral("osvs"), form_codec::encodeUriComponent(client_info::osVersion()));
    putPair(h, QStringLiteral("Pkg"), pkg);
    // Brand and model have no value on this system: those headers are left out.
    putPair(h, QStringLiteral("Mk"), client_info::market());
    putPair(h, QStringLiteral("Reso"), QStringLiteral("%1,%2").arg(reso.width()).arg(reso.height()));
    putPair(h, QStringLiteral("Ctrl"), _ctrl);
    putPair(h, QStringLiteral("Act"), _act);
    putPair(h, QStringLiteral("Reqid"), reqId);
    putPair(h, QStringLiteral("Tok"), tok);
    if (auto t = request_hooks::token())
        putPair(h, QStringLiteral("utoken"), *t);
    if (_headers) {
        for (const auto &own : *_headers) {
            bool replaced = false;
            for (auto &p : *h) {
                if (p.first == own.first) {
                    p.second = own.second;
                    replaced = true;
                }
            }
            if (!replaced)
                h->append(own);
        }
    }
    return *h;
}

QCoro::Task<APIResult<NoData>> AbsRequest::post(qint64 timeOutInSec)
{
    RawReply raw = co_await _doPost(timeOutInSec);
    if (raw.kind == RawReply::ClientFailure)
        co_return APIResult<NoData>(std::nullopt, -1);
    if (raw.kind == RawReply::ServerError) {
        APIResult<NoData> r(std::nullopt, raw.ec);
        r.serverError = true;
        co_return r;
    }
    std::optional<nlohmann::ordered_json> json;
    if (!raw.data.is_null())
        json = raw.data;
    co_return APIResult<NoData>(std::nullopt, 200, std::move(json));
}

void AbsRequest::_onFormatFailure(const QString &raw) const
{
    // The JSON reader quotes the text it read last, which may be part of a reply carrying a
    // token: keep the message, drop the quote.
    QString message = raw;
    const int quote = message.indexOf(QLatin1String("; last read:"));
    if (quote >= 0)
        message.truncate(quote);
    // The reader's own words mean nothing to a person: they go to the debug output only.
    toast(QStringLiteral("请求失败，请稍后重试"));
    logger::w(QStringLiteral("请求失败 %1: %2").arg(_url, message));
}

QCoro::Task<RawReply> AbsRequest::_doPost(qint64 timeOutInSec)
{
    RawReply failed;
    _beforeRequest();
    const std::shared_ptr<HttpClient> client = _getClient(timeOutInSec);
    TextPairs headers;
    try {
        headers = _buildHeader();
    } catch (const std::exception &e) {
        _onFormatFailure(QString::fromUtf8(e.what()));
        co_return failed;
    }

    QNetworkRequest req(QUrl(client->baseUrl + _url));
    for (const auto &h : headers)
        req.setRawHeader(h.first.toUtf8(), h.second.toUtf8());
    req.setHeader(QNetworkRequest::ContentTypeHeader,
                  QByteArrayLiteral("application/x-www-form-urlencoded;charset=utf-8"));
    const QByteArray body = _params ? form_codec::encodeForm(*_params) : QByteArray();

    QNetworkReply *reply = network()->post(req, body);
    // Every reaction to the reply below goes through this context: when this coroutine ends
    // inside one of the reply's own signals (an abort finishes the reply there and then), its
    // reactions are gone with it and the reply's later signals reach none of them.
    QObject receiving;
    // Connect phase until the first bytes of the body leave; sending has no time limit (a long
    // backlog of bills on a slow link must get through, and the socket reports progress only
    // when its kernel buffer drains); once the request is out, a receive phase restarted by every
    // arrival.
    QString phase = QStringLiteral("connectionTimeout");
    QString timedOut;
    auto timeOut = [&] {
        timedOut = phase;
        reply->abort();
    };
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &receiving, timeOut);
    // The idle timer restarts with every byte; a reply that trickles still ends at the deadline,
    // counted from when the request is out. The deadline is well beyond the idle time-out: a large
    // reply that keeps arriving on a slow link must complete.
    const int deadlineMs = client->timeoutMs * kDeadlineFactor;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &receiving, timeOut);
    auto toReceive = [&] {
        phase = QStringLiteral("receiveTimeout");
        timer.start(client->timeoutMs);
        if (!deadline.isActive())
            deadline.start(deadlineMs);
    };
    // requestSent comes once the head is written, long before a large body is out.
    if (body.isEmpty())
        QObject::connect(reply, &QNetworkReply::requestSent, &receiving, toReceive);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &receiving, [&](qint64 sent, qint64 total) {
        if (sent == total) {
            toReceive();
        } else if (sent > 0 && phase != QLatin1String("receiveTimeout")) {
            phase = QStringLiteral("sending");
            timer.stop();
        }
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &receiving, toReceive);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &receiving, toReceive);
    // A body larger than any real answer is not read on (connected after the phase timers, which
    // still see the arrival that cuts it off).
    CappedBody received(reply, kMaxReplyBytes);
    timer.start(client->timeoutMs);

    co_await qCoro(reply).waitForFinished();
    timer.stop();
    deadline.stop();
    reply->deleteLater();

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!received.finish()) {
        toast(QStringLiteral("请求失败: 返回的数据过大"));
        logger::w(QStringLiteral("请求失败 %1: reply larger than %2 bytes").arg(_url).arg(kMaxReplyBytes));
        co_return failed;
    }
    if (!timedOut.isEmpty()) {
        toast(QStringLiteral("请求失败: 连接超时(type=%1)").arg(timedOut));
        logger::w(QStringLiteral("请求失败 %1: %2").arg(_url, timedOut));
        co_return failed;
    }
    if (!statusAttr.isValid()) {
        toast(QStringLiteral("请求失败，请确保网络连接正常"));
        logger::w(QStringLiteral("请求失败 %1: %2").arg(_url, reply->errorString()));
        co_return failed;
    }
    const int status = statusAttr.toInt();
    if (status < 200 || status > 299) {
        const QString desc = QStringLiteral("Http status error [%1]").arg(status);
        toast(QStringLiteral("请求失败: (type=%1)").arg(desc));
        logger::w(QStringLiteral("请求失败 %1: %2").arg(_url, desc));
        co_return failed;
    }
    QByteArray replyBody = received.take();
    if (replyBody.size() < kReadAsideBytes)
        co_return _parseAPIResponse(ParsedBody::of(replyBody));
    QFuture<ParsedBody> parsing = runOnPool([body = std::move(replyBody)] { return ParsedBody::of(body); });
    RawReply out = _parseAPIResponse(co_await awaitFuture(parsing));
    out.readAside = true;
    co_return out;
}

ParsedBody ParsedBody::of(const QByteArray &body)
{
    ParsedBody out;
    try {
        // Nested past the limit is a format failure like any other text that is no JSON.
        out.doc = json_utils::parseBounded(body.constData(), body.constData() + body.size());
        out.ok = true;
    } catch (const std::exception &e) {
        out.error = QString::fromUtf8(e.what());
    }
    return out;
}

RawReply AbsRequest::_parseAPIResponse(ParsedBody parsed)
{
    RawReply out;
    qint64 ec = 0;
    std::optional<QString> em;
    try {
        if (!parsed.ok)
            throw TypeError(parsed.error.toStdString());
        nlohmann::ordered_json &doc = parsed.doc;
        if (!doc.is_object())
            throw TypeError("reply is not an object");
        auto ecIt = doc.find("ec");
        if (ecIt == doc.end() || !ecIt->is_number_integer())
            throw TypeError("reply has no integer \"ec\"");
        ec = ecIt->get<qint64>();
        auto emIt = doc.find("em");
        if (emIt != doc.end() && !emIt->is_null()) {
            if (!emIt->is_string())
                throw TypeError("\"em\" is not a text");
            em = QString::fromStdString(emIt->get<std::string>());
        }
        auto dIt = doc.find("data");
        if (dIt != doc.end() && !dIt->is_null()) {
            if (ec == 200 && !dIt->is_object())
                throw TypeError("\"data\" is not an object");
            if (ec == 200)
                out.data = std::move(*dIt);
        }
    } catch (const std::exception &e) {
        _onFormatFailure(QString::fromUtf8(e.what()));
        return out;
    }

    if (ec == 200) {
        if (em && !em->isEmpty())
            toast(*em);
        out.kind = RawReply::Success;
        out.ec = 200;
        return out;
    }

    out.kind = RawReply::ServerError;
    out.ec = ec;
    out.data = nullptr;
    if (_errorHook && _errorHook(ec, em.value_or(QString())))
        return out;
    QString msg;
    if (ec == 8888) {
        try {
            const std::string text = em.value_or(QString()).toStdString();
            const auto inner = json_utils::parseBounded(text);
            if (!inner.is_object())
                throw TypeError("\"em\" is not an object");
            auto code = inner.find("code");
            if (code != inner.end() && code->is_number() && code->get<double>() == 40005.0)
                request_hooks::requestLogout();
            auto m = inner.find("msg");
            if (m != inner.end() && m->is_string())
                msg = QString::fromStdString(m->get<std::string>());
        } catch (const std::exception &e) {
            _onFormatFailure(QString::fromUtf8(e.what()));
            RawReply bad;
            return bad;
        }
    } else {
        msg = (em && !em->isEmpty()) ? *em : QStringLiteral("请求失败，请稍后重试");
    }
    if (!msg.isEmpty())
        toast(msg);
    logger::w(QStringLiteral("请求错误 %1: ec=%2").arg(_url).arg(ec));
    return out;
}
