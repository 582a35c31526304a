/*
 * Answers a set of account and settings requests in place of the fake server and takes in posted
 * crash logs, keeping what arrived for tests to inspect. attach() hooks both paths into the
 * server: ordinary calls go through handle(), which either answers or returns nullopt to pass the
 * request on, and crash logs go through ingest() and checkFormat(). Users come from addUser() or,
 * with serverUsers set, are copied from the server at each request. Changes to a user are written
 * back to the server's record, so both sides agree. The public fields are partly switches a test
 * sets beforehand and partly results it reads afterwards.
 */
#pragma once
// The account page, login devices, account deletion, the settings' server copy and the crash
// log ingestion, as the program's pages reach them: "user"/"update" and "user"/"updateconfig",
// "account"/"unbind", "account"/"loginrecords2" and "account"/"removelogin",
// "account"/"cancelaccount" and "account"/"cancelthirdaccount", and POST /logs?Api-Version=1.0.0 with the
// crash log JSON. attach() puts them in front of the server's own handling.
#include "core/network/security.h"
#include "fakeserver/FakeServer.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QUrlQuery>
#include <optional>

// The callbacks registered by attach() capture this, so the object must stay alive and in place
// for as long as the server may call them.
class AccountSettingsHandlers {
public:
    using json = nlohmann::ordered_json;

    explicit AccountSettingsHandlers(FakeServer &server) : m_server(server) {}

    // The users these handlers answer for: uid -> user record (and password digest).
    void addUser(const json &user, const QString &pwdDigest)
    {
        // The record must have a string "id", otherwise the JSON library throws. Adding the same
        // id again replaces both the record and the digest.
        const QString uid = QString::fromStdString(user.at("id").get<std::string>());
        m_users[uid] = user;
        m_pwd[uid] = pwdDigest;
    }
    // With serverUsers set, a user of the server becomes known here only once a request of theirs
    // has come through handle().
    bool hasUser(const QString &uid) const { return m_users.contains(uid); }
    // An unknown uid gives a JSON null; hasUser() tells the cases apart.
    json userOf(const QString &uid) const { return m_users.value(uid); }

    // Login records per user, in the order answered.
    QHash<QString, json> records;
    // Each "updateconfig" map received, in order.
    QList<json> configs;
    // The authorisations of WeChat, QQ or Weibo that confirm a deletion: "pt:access_token" -> uid.
    QHash<QString, QString> thirdAuths;
    // When set, the next "user"/"update" answers this code.
    std::optional<qint64> failNextUpdate;
    // Answer for every user of the server, from the server's record and password, and delete
    // the server's record with the account (the app); the login devices are then the user's
    // sessions on the server, and removing one ends that session.
    bool serverUsers = false;

    // Crash logs received (the parsed bodies) and their headers; what went wrong with a body.
    struct CrashPost {
        // Stays null when the posted text could not be parsed, while the headers are still filled
        // in.
        json body;
        QString appSecret, installId, contentType, apiVersion;
    };
    // Holds accepted and rejected posts alike, whereas crashFormatErrors grows only with rejected
    // ones, so the positions in the two lists need not match.
    QList<CrashPost> crashPosts;
    QStringList crashFormatErrors;

    void attach()
    {
        m_server.addHandler([this](const FakeServer::Request &r) -> std::optional<FakeServer::Handled> {
            return handle(r);
        });
        m_server.http().route(QStringLiteral("/logs"), [this](const QHttpServerRequest &req, QHttpServerResponder &&resp) {
            ingest(req, std::move(resp));
        });
    }

    // The current device is marked with the number 1 or 0, not with a boolean.
    // "account/removelogin" later finds a record by "id" and "deviceid" together.
    static json record(qint64 id, const char *name, const QString &deviceId, bool current, qint64 time = 1700000000)
    {
        json r = json::object();
        r["id"] = id;
        r["time"] = time;
        r["deviceid"] = deviceId.toStdString();
        r["iscurrent"] = current ? 1 : 0;
        r["name"] = name;
        return r;
    }

private:
    static FakeServer::Handled fail(qint64 ec, const QString &em) { return FakeServer::Handled{ec, em, json::object()}; }

    std::optional<FakeServer::Handled> handle(const FakeServer::Request &r)
    {
        const QString key = r.ctrlAct();
        const QString uid = r.field(QStringLiteral("uid"));
        // Handled before any look at the user, so settings are recorded for every uid, known or
        // not.
        if (key == QLatin1String("user/updateconfig")) {
            try {
                const json v = json::parse(r.field(QStringLiteral("v")).toStdString());
                // One setting per call, with an integer value: {"a":1} passes, while {"a":1,"b":2}
                // and {"a":"1"} are refused. The size is tested first because an empty object has
                // no first value to read.
                if (!v.is_object() || v.size() != 1 || !v.begin().value().is_number_integer())
                    return fail(400, QStringLiteral("参数错误"));
                configs.append(v);
            } catch (const std::exception &) {
                return fail(400, QStringLiteral("参数错误"));
            }
            return std::nullopt; // the server keeps its copy as well
        }
        if (key == QLatin1String("account/cancelthirdaccount")) {
            // The account is the one the service's authorisation names; no "uid" is sent.
            if (!r.hasField(QStringLiteral("ptuid")))
                return fail(400, QStringLiteral("参数错误"));
            const QString auth =
                r.field(QStringLiteral("pt")) + QLatin1Char(':') + r.field(QStringLiteral("access_token"));
            // take() removes the authorisation, so each one confirms a single attempt. The key
            // joins both fields: pt "7" with token "abc" looks up "7:abc".
            const QString owner = thirdAuths.take(auth);
            if (owner.isEmpty() || !m_users.contains(owner))
                return fail(1001, QStringLiteral("授权失败"));
            m_users.remove(owner);
            m_server.setToken(owner, QString());
            if (serverUsers)
                m_server.removeUser(owner);
            return FakeServer::Handled{};
        }
        // The copy is refreshed at every request, so the server's record and password win over
        // anything given to addUser() for the same uid.
        if (serverUsers && m_server.userRecord(uid)) {
            m_users[uid] = *m_server.userRecord(uid);
            m_pwd[uid] = m_server.passwordDigestOf(uid);
            if (key == QLatin1String("account/loginrecords2") || key == QLatin1String("account/removelogin"))
                return std::nullopt; // the server's own answer, from its sessions
        }
        // Users unknown here are left to the server's own handling.
        if (!m_users.contains(uid))
            return std::nullopt;
        // A reference into the hash, valid only until m_users changes; the deletion branch below
        // does not touch it after removing the entry.
        json &user = m_users[uid];
        // The server keeps one record of the user: changes here go there too.
        const auto mirror = [&](const std::string &field) {
            // Copies one field and does nothing when the server has no record of this user, as may
            // be the case for one added by addUser().
            if (json *stored = m_server.userRecord(uid))
                (*stored)[field] = user[field];
        };
        if (key == QLatin1String("user/update")) {
            // Works once: the code is cleared before answering, so the next update succeeds again.
            // It comes before the fields are read, so the failed call changes nothing.
            if (failNextUpdate) {
                const qint64 ec = *failNextUpdate;
                failNextUpdate.reset();
                return fail(ec, QStringLiteral("修改失败"));
            }
            json v;
            try {
                v = json::parse(r.field(QStringLiteral("v")).toStdString());
            } catch (const std::exception &) {
                return fail(400, QStringLiteral("参数错误"));
            }
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (it.key() != "name" && it.key() != "avatar")
                    return fail(400, QStringLiteral("参数错误"));
                user[it.key()] = it.value();
                mirror(it.key());
            }
            return FakeServer::Handled{};
        }
        if (key == QLatin1String("account/unbind")) {
            const QString pt = r.field(QStringLiteral("pt"));
            // Only these three values of "pt" can be unbound; any other gives a null field and
            // error 400.
            const char *field = pt == QLatin1String("2")   ? "phone"
                                : pt == QLatin1String("6") ? "email"
                                : pt == QLatin1String("7") ? "weixinid"
                                                           : nullptr;
            if (!field)
                return fail(400, QStringLiteral("参数错误"));
            // The field is emptied, not erased, so the key stays in the record. The answer carries
            // the whole user as it is after the change.
            user[field] = "";
            mirror(field);
            FakeServer::Handled h;
            h.data["user"] = user;
            return h;
        }
        if (key == QLatin1String("account/loginrecords2")) {
            FakeServer::Handled h;
            // A user without stored records gets an empty array and not null, so the page can read
            // a list either way.
            h.data["list"] = records.value(uid, json::array());
            return h;
        }
        if (key == QLatin1String("account/removelogin")) {
            // For a uid without records this inserts a JSON null; looping over it finds nothing
            // and the call ends in error 1003.
            json &list = records[uid];
            const qint64 did = r.field(QStringLiteral("did")).toLongLong();
            for (auto it = list.begin(); it != list.end(); ++it) {
                // Both the record id and the device id must match: the right "did" with another
                // device's "v" removes nothing.
                if ((*it)["id"] == did && (*it)["deviceid"] == r.field(QStringLiteral("v")).toStdString()) {
                    // Erasing invalidates the iterator, so the loop is left at once.
                    list.erase(it);
                    return FakeServer::Handled{};
                }
            }
            return fail(1003, QStringLiteral("记录不存在"));
        }
        if (key == QLatin1String("account/cancelaccount")) {
            // The password field is compared as sent with the stored digest; on a mismatch the
            // account stays untouched.
            if (r.field(QStringLiteral("pwd")) != m_pwd.value(uid))
                return fail(1001, QStringLiteral("密码错误"));
            m_users.remove(uid);
            m_server.setToken(uid, QString());
            if (serverUsers)
                m_server.removeUser(uid);
            return FakeServer::Handled{};
        }
        return std::nullopt;
    }

    // The log format: {"logs":[{...}]} with the fixed keys in their order.
    void ingest(const QHttpServerRequest &req, QHttpServerResponder &&resp)
    {
        CrashPost p;
        for (const auto &h : req.headers()) {
            // Header names are case-insensitive in HTTP, so they are lowered before comparing.
            const QString name = QString::fromUtf8(h.first).toLower();
            if (name == QLatin1String("app-secret"))
                p.appSecret = QString::fromUtf8(h.second);
            else if (name == QLatin1String("install-id"))
                p.installId = QString::fromUtf8(h.second);
            else if (name == QLatin1String("content-type"))
                p.contentType = QString::fromUtf8(h.second);
        }
        p.apiVersion = QUrlQuery(req.url()).queryItemValue(QStringLiteral("Api-Version"));
        QString error;
        // checkFormat() runs inside the try as well, because reading JSON of an unexpected kind
        // can throw; the exception's text then becomes the recorded error.
        try {
            p.body = json::parse(req.body().toStdString());
            error = checkFormat(p);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        // Stored before the verdict, so a test can look at a rejected post too.
        crashPosts.append(p);
        if (!error.isEmpty()) {
            crashFormatErrors << error;
            resp.write(QByteArrayLiteral("{\"status\":\"Failed\"}"), "application/json",
                       QHttpServerResponder::StatusCode::BadRequest);
            return;
        }
        resp.write(QByteArrayLiteral("{\"status\":\"Success\"}"), "application/json");
    }

    // ordered_json keeps the order of the text, so comparing this string checks which keys are
    // there and their order in one go. {"a":1,"b":2} gives "a,b".
    static QString keysOf(const json &o)
    {
        QStringList k;
        for (auto it = o.begin(); it != o.end(); ++it)
            k << QString::fromStdString(it.key());
        return k.join(QLatin1Char(','));
    }

    static bool isTime(const json &v)
    {
        // "yyyy-MM-dd HH:mm:ss.zzz" and "Z", microseconds optional.
        if (!v.is_string())
            return false;
        const QString t = QString::fromStdString(v.get<std::string>());
        // "2026-03-02 12:00:00.123Z" has 24 characters, and six decimals make it 27. The length is
        // tested first, so the positions read after it exist.
        return (t.size() == 24 || t.size() == 27) && t.endsWith(QLatin1Char('Z')) && t[4] == QLatin1Char('-')
            && t[10] == QLatin1Char(' ') && t[19] == QLatin1Char('.');
    }

    // Returns an empty string for a good post, otherwise a short name for the first check that
    // failed. The checks go from the outside in, and each set of keys is confirmed before its
    // values are read, since reading a missing key of a const JSON object is not allowed.
    static QString checkFormat(const CrashPost &p)
    {
        if (p.apiVersion != QLatin1String("1.0.0"))
            return QStringLiteral("Api-Version");
        // Only the start of the content type is compared, so a charset after it is accepted.
        if (p.appSecret.isEmpty() || p.installId.isEmpty() || !p.contentType.startsWith(QLatin1String("application/json")))
            return QStringLiteral("headers");
        const json &b = p.body;
        if (!b.is_object() || keysOf(b) != QLatin1String("logs") || !b["logs"].is_array() || b["logs"].size() != 1)
            return QStringLiteral("body");
        const json &log = b["logs"][0];
        const QString keys = keysOf(log);
        // "exception" is the one optional key and must come last when present.
        const QString base = QStringLiteral("type,timestamp,appLaunchTimestamp,id,processId,processName,userId,fatal,device");
        if (keys != base && keys != base + QStringLiteral(",exception"))
            return QStringLiteral("log keys: ") + keys;
        // The process id is expected as a string although it is a number by nature.
        if (log["type"] != "managedError" || !isTime(log["timestamp"]) || !isTime(log["appLaunchTimestamp"])
            || !log["fatal"].is_boolean() || !log["userId"].is_string() || !log["processId"].is_string())
            return QStringLiteral("log values");
        const json &d = log["device"];
        if (keysOf(d) != QLatin1String("appVersion,appBuild,sdkName,sdkVersion,appNamespace,osName,osVersion,osApiLevel,"
                                       "model,locale,timeZoneOffset,timeZone,screenSize,deviceId"))
            return QStringLiteral("device keys: ") + keysOf(d);
        // The API level may be null, for systems that have none, but the key itself has to be
        // there.
        if (d["sdkName"] != "appcenter.custom" || d["sdkVersion"] != "1.0.1"
            || !(d["osApiLevel"].is_null() || d["osApiLevel"].is_number_integer()))
            return QStringLiteral("device values");
        if (log.contains("exception")) {
            const json &e = log["exception"];
            const QString ek = keysOf(e);
            // The type is required and the frames are optional. A frame may leave out any of its
            // three keys but may not bring others.
            if (ek != QLatin1String("type") && ek != QLatin1String("type,frames"))
                return QStringLiteral("exception keys");
            if (e.contains("frames"))
                for (const auto &f : e["frames"])
                    for (auto it = f.begin(); it != f.end(); ++it)
                        if (it.key() != "className" && it.key() != "fileName" && it.key() != "methodName")
                            return QStringLiteral("frame keys");
        }
        return QString();
    }

    FakeServer &m_server;
    // An entry disappears when its account is deleted; later requests with that uid then fall
    // through to the server.
    QHash<QString, json> m_users;
    QHash<QString, QString> m_pwd;
};
