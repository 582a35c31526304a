/*
 * Answers the sign-up, sign-in, password and binding requests of a fake server. A code is first
 * issued and remembered per account, then spent by registering, setting a password or binding.
 * Accounts are kept here by login name with a user object and a password digest, and changes are
 * passed on to the server, which holds the user records and sessions. Requests answered with
 * nothing here stay open to other handling. One counter feeds the codes, the new user ids and the
 * generated tokens.
 */
#pragma once
// Verification codes, registration checked against them, password setting, and sign-in for the
// accounts these handlers manage. handle() gives the answer of one request, or nothing when the
// request is not theirs; attach() adds them to the server's handlers.
#include "core/network/security.h"
#include "deploy_config.h"
#include "fakeserver/FakeServer.h"

#include <QHash>
#include <functional>
#include <optional>

// Keeps a reference to the server, and attach() hands the server a callback that captures this
// object. Both must therefore stay alive, and this object in place, for as long as requests can
// arrive.
class AuthHandlers {
public:
    using json = nlohmann::ordered_json;

    // Starts out as a success with an empty object as data, so each branch sets only what differs.
    struct Answer {
        qint64 ec = 200;
        QString em;
        json data = json::object();
    };

    explicit AuthHandlers(FakeServer &server) : m_server(server) {}

    // False: code replies carry no digest (the client must leave the check to the server).
    bool sendDigest = true;
    // Told every code issued (the test server prints them, as it sends no text messages).
    std::function<void(const QString &account, const QString &code)> onCode;

    void attach()
    {
        m_server.addHandler([this](const FakeServer::Request &r) -> std::optional<FakeServer::Handled> {
            auto a = handle(r);
            if (!a)
                return std::nullopt;
            return FakeServer::Handled{a->ec, a->em, a->data};
        });
    }

    // The demo account of the server, managed from now on by these handlers.
    void adoptDemo()
    {
        // Only the entry here is made; login also requires the server to hold a record for this
        // uid. The insert replaces an entry of the same name, so calling this after restore() puts
        // the demo password back, while calling it before lets the restored one win.
        json user = json::object();
        user["id"] = FakeServer::kDemoUid;
        user["name"] = "演示用户";
        user["avatar"] = "";
        user["phone"] = FakeServer::kDemoPhone;
        user["email"] = "";
        user["headerimg"] = "";
        user["time"] = FakeServer::nowSec();
        user["platform"] = 2;
        user["weixinid"] = "";
        m_accounts.insert(QString::fromLatin1(FakeServer::kDemoPhone),
                          {QString::fromLatin1(FakeServer::kDemoUid), user,
                           security::md5Hex(QString::fromLatin1(FakeServer::kDemoPassword))});
    }

    // What outlives a restart: the accounts managed here and the code counter.
    json state() const
    {
        // Pending codes are left out, so a code issued before a restart has to be requested again.
        json accounts = json::object();
        for (auto it = m_accounts.cbegin(); it != m_accounts.cend(); ++it)
            accounts[it.key().toStdString()] = json::object(
                {{"uid", it->uid.toStdString()}, {"user", it->user}, {"pwd", it->pwd.toStdString()}});
        return json::object({{"accounts", accounts}, {"counter", m_counter}});
    }
    void restore(const json &st)
    {
        // The counter must continue where it stopped, otherwise new registrations would get user
        // ids already given out.
        m_counter = st.value("counter", m_counter);
        // A named copy is needed because items() only refers to its object; iterating over a
        // temporary would leave it dangling. Restored entries are merged: they replace those of
        // the same name and leave the others.
        const json accounts = st.value("accounts", json::object());
        for (const auto &item : accounts.items())
            m_accounts.insert(QString::fromStdString(item.key()),
                              {QString::fromStdString(item.value().value("uid", std::string())),
                               item.value().value("user", json::object()),
                               QString::fromStdString(item.value().value("pwd", std::string()))});
    }

    // The last code issued for the account (empty when none).
    QString codeFor(const QString &account) const { return m_codes.value(account).code; }
    bool hasAccount(const QString &account) const { return m_accounts.contains(account); }
    // Empty for an unknown account as well as for one added by addKitUser().
    QString pwdDigestOf(const QString &account) const { return m_accounts.value(account).pwd; }

    static QString digestOf(const QString &account, const QString &code)
    {
        // Lets a client compare a typed code without being sent the code itself; it must join
        // account, salt and code in this same order.
        return security::md5Hex(account + QString::fromUtf8(deploy::kVerifyCodeSalt) + code);
    }

    std::optional<Answer> handle(const FakeServer::Request &r)
    {
        const QString key = r.ctrlAct();
        if (key == QLatin1String("account/getverifycode")) {
            const QString account = r.field(QStringLiteral("v"));
            if (account.isEmpty())
                return fail(400, QStringLiteral("账号不能为空"));
            Code c;
            // Gives six digits that tests can predict: counter 1 yields 107919 and counter 2
            // yields 115838. As 7919 shares no factor with 900000, values repeat only after 900000
            // counter steps.
            c.code = QString::number(100000 + (++m_counter * 7919) % 900000);
            // A missing or non-numeric purpose becomes 0, which matches none of the purposes
            // checked below (1 register, 2 set password, 3 bind).
            c.type = r.field(QStringLiteral("t")).toLongLong();
            // Replaces an earlier code of the account whatever its purpose, so only the latest one
            // works.
            m_codes.insert(account, c);
            if (onCode)
                onCode(account, c.code);
            Answer a;
            if (sendDigest)
                a.data["v"] = digestOf(account, c.code).toStdString();
            return a;
        }
        if (key == QLatin1String("account/register")) {
            json v;
            try {
                v = json::parse(r.field(QStringLiteral("v")).toStdString());
            } catch (const std::exception &) {
                return fail(400, QStringLiteral("参数错误"));
            }
            const QString account = QString::fromStdString(v.value("account", std::string()));
            // The code is spent before the duplicate check, so a registration refused because the
            // account exists needs a new code for another attempt.
            if (!useCode(account, QString::fromStdString(v.value("code", std::string())), 1))
                return fail(1004, QStringLiteral("验证码错误"));
            if (m_accounts.contains(account))
                return fail(1002, QStringLiteral("账号已存在"));
            const bool email = account.contains(QLatin1Char('@'));
            json user = json::object();
            // Codes and tokens advance the same counter, so ids have gaps: on a fresh start, one
            // code request followed by a registration gives 70002.
            const QString uid = QString::number(70000 + (++m_counter));
            user["id"] = uid.toStdString();
            user["name"] = v.value("name", std::string());
            user["avatar"] = v.value("avatar", std::string());
            user["phone"] = email ? "" : account.toStdString();
            user["email"] = email ? account.toStdString() : "";
            user["headerimg"] = "";
            user["time"] = FakeServer::nowSec();
            user["platform"] = email ? 6 : 2;
            user["weixinid"] = "";
            const QString token = m_server.addUser(user, account, QString());
            m_accounts.insert(account, {uid, user, QString::fromStdString(v.value("pwd", std::string()))});
            m_server.setPasswordDigest(uid, m_accounts[account].pwd);
            Answer a;
            a.data["user"] = user;
            a.data["token"] = token.toStdString();
            return a;
        }
        if (key == QLatin1String("account/login")) {
            const QString account = r.field(QStringLiteral("v"));
            // An account not managed here is left unanswered instead of refused.
            if (!m_accounts.contains(account))
                return std::nullopt;
            // The check above keeps operator[] from inserting an empty account. The reference
            // stays valid because nothing is added to the hash in this branch.
            const Account &acc = m_accounts[account];
            if (!m_server.userRecord(acc.uid))
                return fail(1003, QStringLiteral("账号不存在")); // deleted meanwhile
            if (acc.pwd != r.field(QStringLiteral("pwd")))
                return fail(1001, QStringLiteral("账号或密码错误"));
            // The advancing counter gives each sign-in a different token.
            const QString token = security::md5Hex(QStringLiteral("auth-token-%1").arg(++m_counter));
            m_server.startSession(acc.uid, r, token);
            Answer a;
            // The server's copy is the user's record: the account pages change that one.
            const json *stored = m_server.userRecord(acc.uid);
            a.data["user"] = stored ? *stored : acc.user;
            a.data["token"] = token.toStdString();
            return a;
        }
        if (key == QLatin1String("account/setpwd")) {
            const QString account = r.field(QStringLiteral("account"));
            if (!useCode(account, r.field(QStringLiteral("code")), 2))
                return fail(1004, QStringLiteral("验证码错误"));
            if (!m_accounts.contains(account))
                return fail(1003, QStringLiteral("账号不存在"));
            m_accounts[account].pwd = r.field(QStringLiteral("pwd"));
            // The digest is held both here and in the server, so the two are changed together.
            m_server.setPasswordDigest(m_accounts[account].uid, m_accounts[account].pwd);
            // A new password ends the sessions of every device.
            m_server.setToken(m_accounts[account].uid, security::md5Hex(QStringLiteral("reset-%1").arg(++m_counter)));
            return Answer{};
        }
        if (key == QLatin1String("account/bindaccount")) {
            const QString account = r.field(QStringLiteral("account"));
            const QString uid = r.field(QStringLiteral("uid"));
            // Checked before the code, so a request with an expired session does not use the code
            // up.
            if (uid.isEmpty() || !m_server.hasSession(uid, r.header(QStringLiteral("utoken"))))
                return fail(8888, QStringLiteral("{\"code\":40005,\"msg\":\"登录已失效，请重新登录\"}"));
            if (!useCode(account, r.field(QStringLiteral("code")), 3))
                return fail(1004, QStringLiteral("验证码错误"));
            // Accounts are keyed by login name, so finding one by uid takes a scan. The entry
            // keeps its old key after binding; only the user object gains the new phone or e-mail.
            Account *owner = nullptr;
            for (auto it = m_accounts.begin(); it != m_accounts.end(); ++it)
                if (it->uid == uid)
                    owner = &*it;
            if (!owner)
                return fail(1003, QStringLiteral("用户不存在"));
            const char *field = account.contains(QLatin1Char('@')) ? "email" : "phone";
            owner->user[field] = account.toStdString();
            json *stored = m_server.userRecord(uid);
            if (stored)
                (*stored)[field] = account.toStdString();
            // The password counts only for a first binding (the digest of the empty text otherwise).
            if (r.field(QStringLiteral("pwd")) != security::md5Hex(QString())) {
                owner->pwd = r.field(QStringLiteral("pwd"));
                m_server.setPasswordDigest(uid, owner->pwd);
            }
            Answer a;
            a.data["user"] = stored ? *stored : owner->user;
            return a;
        }
        return std::nullopt;
    }

    // A user of a login kit: no phone, no e-mail, no password.
    void addKitUser(const QString &uid, const QString &token)
    {
        // Stored under "wx-" plus the uid, which lets a later binding find the user by uid. The
        // caller's token is set after the user is added, so a test knows it in advance.
        json user = json::object();
        user["id"] = uid.toStdString();
        user["name"] = "微信用户";
        user["phone"] = "";
        user["email"] = "";
        user["platform"] = 7;
        m_server.addUser(user, QStringLiteral("wx-") + uid, QString());
        m_server.setToken(uid, token);
        m_accounts.insert(QStringLiteral("wx-") + uid, {uid, user, QString()});
    }

    // A copy of the object kept here, which can lag behind the server's record; null for an
    // unknown account.
    json userOf(const QString &account) const { return m_accounts.value(account).user; }

private:
    struct Code {
        QString code;
        qint64 type = 0;
    };
    struct Account {
        QString uid;
        json user;
        QString pwd; // digest as the client sent it
    };

    static Answer fail(qint64 ec, const QString &em)
    {
        Answer a;
        a.ec = ec;
        a.em = em;
        return a;
    }

    // A code is good once, for the purpose it was issued for.
    bool useCode(const QString &account, const QString &code, qint64 type)
    {
        auto it = m_codes.find(account);
        // A wrong code or purpose leaves the stored code in place, so the right one can still be
        // used afterwards.
        if (it == m_codes.end() || it->code.isEmpty() || it->code != code || it->type != type)
            return false;
        m_codes.erase(it);
        return true;
    }

    FakeServer &m_server;
    QHash<QString, Code> m_codes;
    // By login name: phone, e-mail, or "wx-" plus uid.
    QHash<QString, Account> m_accounts;
    qint64 m_counter = 0;
};
