#pragma once
#include "core/async/AwaitFuture.h"
#include "core/network/APIResult.h"
#include "core/network/AbsParser.h"
#include "core/network/FormCodec.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

// An HTTP client as requests see it: a base URL fixed when it was built and its time-outs.
struct HttpClient {
    QString baseUrl;
    int timeoutMs = 15000;
};

// The envelope of a reply, before a parser has read it.
struct RawReply {
    enum Kind { Success, ServerError, ClientFailure };
    Kind kind = ClientFailure;
    qint64 ec = -1;
    nlohmann::ordered_json data; // the reply's "data" object, or null
    bool readAside = false;      // long: its text was parsed on a worker
};

// A reply's text parsed, or why it could not be.
struct ParsedBody {
    nlohmann::ordered_json doc;
    bool ok = false;
    QString error;
    static ParsedBody of(const QByteArray &body);
};

// One request to the server: built, posted once and dropped. Failures of the network, the
// HTTP status and the reply's format never escape: they end as a toast and ec -1.
class AbsRequest {
public:
    using ErrorHook = std::function<bool(qint64 code, const QString &message)>;

    virtual ~AbsRequest() = default;

    AbsRequest &path(const QString &ctrl, const QString &act);
    // The first value given for a key wins; an empty key or an absent value adds nothing.
    AbsRequest &param(const QString &key, const QString &value);
    AbsRequest &param(const QString &key, const char *value) { return param(key, QString::fromUtf8(value)); }
    AbsRequest &param(const QString &key, qint64 value);
    AbsRequest &param(const QString &key, int value) { return param(key, qint64(value)); }
    AbsRequest &param(const QString &key, double value);
    AbsRequest &param(const QString &key, bool value);
    AbsRequest &param(const QString &key, const QList<qint64> &values);
    AbsRequest &param(const QString &key, const QStringList &values);
    template<typename T>
    AbsRequest &param(const QString &key, const std::optional<T> &value)
    {
        if (value)
            param(key, *value);
        return *this;
    }
    AbsRequest &header(const QString &name, const QString &value);
    AbsRequest &header(const QString &name, qint64 value) { return header(name, QString::number(value)); }
    AbsRequest &onRequestError(ErrorHook hook);

    QString getHost() const;
    const QString &ctrl() const { return _ctrl; }
    const QString &act() const { return _act; }
    const QString &url() const { return _url; }
    const std::optional<TextPairs> &params() const { return _params; }
    const std::optional<TextPairs> &headers() const { return _headers; }

    // Posts without a parser: data stays absent on success.
    QCoro::Task<APIResult<NoData>> post(qint64 timeOutInSec = 0);

    // Posts and reads the reply's data with the parser. A parser that throws (a reply of the
    // wrong shape) makes a format failure: toast and ec -1.
    template<typename P>
    QCoro::Task<APIResult<typename P::Value>> post(P parser, qint64 timeOutInSec = 0)
    {
        using T = typename P::Value;
        RawReply raw = co_await _doPost(timeOutInSec);
        if (raw.kind == RawReply::ClientFailure)
            co_return APIResult<T>(std::nullopt, -1);
        if (raw.kind == RawReply::ServerError) {
            APIResult<T> r(std::nullopt, raw.ec);
            r.serverError = true;
            co_return r;
        }
        Parsed<T> read;
        bool readAside = false;
        if constexpr (P::kReadsAside) {
            if (raw.readAside) {
                // Made outside the awaited expression: g++ 12 destroys a lambda's captures there twice.
                QFuture<Parsed<T>> work = runOnPool([parser, data = std::move(raw.data)]() mutable {
                    return readData(parser, std::move(data));
                });
                read = co_await awaitFuture(work);
                readAside = true;
            }
        }
        if (!readAside)
            read = readData(parser, std::move(raw.data));
        if (!read.ok) {
            _onFormatFailure(read.error);
            co_return APIResult<T>(std::nullopt, -1);
        }
        std::optional<nlohmann::ordered_json> json;
        if (!read.data.is_null())
            json = std::move(read.data);
        co_return APIResult<T>(std::move(read.value), 200, std::move(json));
    }

    // The largest reply body read: far above the largest real answers (pages of exports and
    // imports). A larger reply, announced or arriving, is cut off and is a failed request.
    static constexpr qint64 kMaxReplyBytes = 32LL * 1024 * 1024;
    static constexpr qint64 kReadBufferBytes = 1024 * 1024;
    // A reply at least this long (a month or a year of bills) takes longer than a frame to parse:
    // its text is parsed on a worker, and its data too when the parser allows it.
    static constexpr qint64 kReadAsideBytes = 256 * 1024;

    // The shared client keeps the host it was built with; tests drop it between cases.
    static void resetSharedClientForTest();
    // Tests shorten the 15-second time-outs of the shared client.
    static void setDefaultTimeoutMsForTest(int ms);
    static std::shared_ptr<HttpClient> sharedClient();

protected:
    QCoro::Task<RawReply> _doPost(qint64 timeOutInSec);
    void _beforeRequest();
    std::shared_ptr<HttpClient> _getClient(qint64 timeOutInSec);
    std::shared_ptr<HttpClient> _buildClient(std::optional<qint64> timeOutInSec);
    TextPairs _buildHeader() const;
    RawReply _parseAPIResponse(ParsedBody parsed);

    // A reply's data read by a parser, and the data handed back for the result.
    template<typename T>
    struct Parsed {
        std::optional<T> value;
        nlohmann::ordered_json data;
        bool ok = false;
        QString error;
    };
    template<typename P>
    static Parsed<typename P::Value> readData(const P &parser, nlohmann::ordered_json data)
    {
        Parsed<typename P::Value> out;
        try {
            const nlohmann::ordered_json &input =
                parser.key.isEmpty() ? data
                                     : parser_util::objectOrNull(data, parser.key.toStdString().c_str());
            if (!input.is_null() && !input.is_object())
                throw TypeError("reply data is not an object");
            out.value = parser.parseFromJson(input);
            out.ok = true;
        } catch (const std::exception &e) {
            out.error = QString::fromUtf8(e.what());
        }
        out.data = std::move(data);
        return out;
    }
    void _onFormatFailure(const QString &message) const;

private:
    QString _ctrl;
    QString _act;
    QString _url;
    std::optional<TextPairs> _params;
    std::optional<TextPairs> _headers;
    ErrorHook _errorHook;
};
