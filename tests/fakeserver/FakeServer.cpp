/*
 * Answers the program's HTTP calls on the loopback address from JSON stores held in memory, so
 * that a test can run against a server of its own. A POST to a two-part path goes through
 * handle(), which logs it and checks its signature, then to dispatch(), which checks the login,
 * offers the request to the added handlers and falls back to the built-in actions. A successful
 * result is reshaped by wireReply() and wrapped by envelope(). Sessions, statistics and picture
 * drawing are helpers of that path and work on the same stores. State parts have to be registered
 * through keepState() before useStateFile() loads them; from then on the state is written after
 * each dispatched request.
 */
#include "fakeserver/FakeServer.h"

#include "bean/Bill.h"
#include "bean/BillStatItem.h"
#include "bean/BookConfig.h"
#include "core/balance/BalanceRows.h"
#include "utils/Clock.h"
#include "core/network/security.h"

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QHostAddress>
#include <QHttpServerResponder>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTcpServer>
#include <QUrl>
#include <climits>
#include <map>
#include <set>

using json = nlohmann::ordered_json;

namespace {
// checkSignature() refuses a request in which one of these is missing or empty. The one exception
// is "osvs", which may be empty and then gives the plain device name in deviceName().
const QStringList kRequiredHeaders = {QStringLiteral("Accept"), QStringLiteral("VS"), QStringLiteral("VSN"),
                                      QStringLiteral("os"),     QStringLiteral("devid"), QStringLiteral("osvs"),
                                      QStringLiteral("Pkg"),    QStringLiteral("Mk"),  QStringLiteral("Reso"),
                                      QStringLiteral("Ctrl"),   QStringLiteral("Act"), QStringLiteral("Reqid"),
                                      QStringLiteral("Tok")};

// Actions that anyone may call; every other action with a user id needs that user's token.
const QStringList kOpenActions = {
    QStringLiteral("account/login"),        QStringLiteral("account/register"),
    QStringLiteral("account/getverifycode"), QStringLiteral("account/loginwx"),
    QStringLiteral("account/loginapple"),   QStringLiteral("account/bind"),
    QStringLiteral("account/setpwd"),       QStringLiteral("book/typeList"),
    QStringLiteral("settings/headimages"),  QStringLiteral("category/iconlist"),
    QStringLiteral("asset/banklist"),       QStringLiteral("asset/typelist"),
    QStringLiteral("currency/listv2"),      QStringLiteral("client/init"),
};

// Empty text gives a null value instead of a parse error, so callers test the type of the result.
// Other malformed text throws, and so does value() on a null result; handle() turns both into ec
// 400.
json parseJsonText(const QString &text)
{
    if (text.isEmpty())
        return json();
    return json::parse(text.toStdString());
}

// The whole text has to be a number: "12" gives 12, while "12a" or an empty field gives the
// fallback. Callers choose a fallback such as -1 where 0 would be a real value.
qint64 toInt(const QString &s, qint64 def = 0)
{
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    return ok ? v : def;
}

// Starts from an array, so an empty id list goes out as [] and not as null.
json idArray(const QList<qint64> &ids)
{
    json a = json::array();
    for (qint64 id : ids)
        a.push_back(id);
    return a;
}

// The form of the answers to signed requests and to refused signatures alike: the outcome is in
// "ec" and "em" while the HTTP status stays 200. Canned replies are sent as they are, without this
// wrapping.
QByteArray envelope(qint64 ec, const QString &em, const json &data)
{
    json out = json::object();
    out["ec"] = ec;
    out["em"] = em.toStdString();
    out["data"] = data;
    return QByteArray::fromStdString(out.dump());
}
} // namespace

// HTTP header names have no fixed case, so "utoken" finds "UToken" too. The first match wins, and
// a missing header gives an empty string, which the callers treat the same as an empty one.
QString FakeServer::Request::header(const QString &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QString();
}

// Field names are matched exactly, unlike headers, and the first of several equal names wins. A
// missing field and an empty one look alike here; hasField() tells them apart.
QString FakeServer::Request::field(const QString &name) const
{
    for (const auto &f : fields)
        if (f.first == name)
            return f.second;
    return QString();
}

// Needed where leaving a field out has a meaning of its own: "category/listv2" without "t" asks
// for both types, while a "t" that is there is read as a number.
bool FakeServer::Request::hasField(const QString &name) const
{
    for (const auto &f : fields)
        if (f.first == name)
            return true;
    return false;
}

// Keeps the order in which the fields were sent and keeps repeated names, so a test can compare
// the exact form.
QStringList FakeServer::Request::fieldNames() const
{
    QStringList out;
    for (const auto &f : fields)
        out << f.first;
    return out;
}

// Sets up the routes and registers the server's own stores as the state part "server". Nothing
// listens until start().
FakeServer::FakeServer(QObject *parent) : QObject(parent)
{
    _server.route(QStringLiteral("/apihost.txt"),
                  [this](const QHttpServerRequest &, QHttpServerResponder &&responder) {
                      // The host file request is logged under ctrl "apihost.txt" with an empty
                      // act, so requestsTo() finds it with an empty second argument. It does not
                      // pass through handle(), so no signature is asked for and the request hook
                      // is not called.
                      Request r;
                      r.ctrl = QStringLiteral("apihost.txt");
                      _requests.append(r);
                      // A canned reply for this path is kept under the bare name, without a slash.
                      // It overrides what setHostFile() set and stays in force for later requests.
                      auto it = _canned.find(QStringLiteral("apihost.txt"));
                      if (it != _canned.end()) {
                          responder.write(it->body, "text/plain",
                                          QHttpServerResponder::StatusCode(it->status));
                          return;
                      }
                      responder.write(_hostFile, "text/plain",
                                      QHttpServerResponder::StatusCode(_hostFileStatus));
                  });
    // A picture's name may hold "/" (an uploaded cover's key): up to three parts.
    const auto picture = [this](const QString &name, QHttpServerResponder &responder) {
        // Decoding comes first, so an encoded "!" counts as well. Everything from the first "!" on
        // is then cut off: "cover1.png!x" gives the same picture as "cover1.png".
        QString key = QUrl::fromPercentEncoding(name.toUtf8());
        const qsizetype bang = key.indexOf(QLatin1Char('!'));
        if (bang >= 0)
            key = key.left(bang);
        // A picture that was stored under this name wins. Without one the picture is drawn from
        // the name, so an unknown name still gets an image and not an error.
        if (_pictureStore)
            if (const std::optional<QByteArray> stored = _pictureStore(key)) {
                responder.write(*stored, "image/jpeg");
                return;
            }
        responder.write(drawPicture(key), "image/png");
    };
    // One <arg> of a route does not match a slash, hence a route for each number of parts. They
    // are registered before the general two-part route, which would otherwise take "/pictures/x"
    // as ctrl "pictures" and act "x".
    _server.route(QStringLiteral("/pictures/<arg>"),
                  [picture](const QString &a, const QHttpServerRequest &, QHttpServerResponder &&responder) {
                      picture(a, responder);
                  });
    _server.route(QStringLiteral("/pictures/<arg>/<arg>"),
                  [picture](const QString &a, const QString &b, const QHttpServerRequest &,
                            QHttpServerResponder &&responder) { picture(a + QLatin1Char('/') + b, responder); });
    _server.route(QStringLiteral("/pictures/<arg>/<arg>/<arg>"),
                  [picture](const QString &a, const QString &b, const QString &c, const QHttpServerRequest &,
                            QHttpServerResponder &&responder) {
                      picture(a + QLatin1Char('/') + b + QLatin1Char('/') + c, responder);
                  });
    _server.route(QStringLiteral("/<arg>/<arg>"),
                  [this](const QString &ctrl, const QString &act, const QHttpServerRequest &req,
                         QHttpServerResponder &&responder) { handle(ctrl, act, req, std::move(responder)); });
    // "client/init" compares the caller's version with the "version" kept here and sends these
    // settings only when the two differ.
    _configs = json::object();
    _configs["version"] = 3;
    _configs["appcenter_uploader"] = 1;
    // The server's own data: every store and both counters.
    const auto stores = [this] {
        // Saving and loading both walk this one list, so a store added here is kept in both
        // directions. The names are the keys in the state file: under a changed name the data of
        // an older file would be passed over.
        return std::vector<std::pair<const char *, json *>>{
            {"users", &_users},       {"bills", &_bills},
            {"books", &_books},       {"members", &_members},
            {"categories", &_categories}, {"assets", &_assets},
            {"cards", &_cards},       {"budgets", &_budgets},
            {"installments", &_installments}, {"tasks", &_tasks},
            {"packs", &_packs},       {"configs", &_configs},
            {"userconfigs", &_userConfigs}};
    };
    // The part's name is its key at the top of the state file. The constructor registers it, so it
    // comes before the parts that others add later.
    keepState(
        "server",
        [this, stores] {
            json st = json::object();
            for (const auto &[name, store] : stores())
                st[name] = *store;
            st["idcounter"] = _idCounter;
            st["tokencounter"] = _tokenCounter;
            return st;
        },
        [this, stores](const json &st) {
            // A store the file does not have keeps its present content, so a file written before
            // that store existed can still be loaded.
            for (const auto &[name, store] : stores())
                if (st.contains(name))
                    *store = st[name];
            // The counters come back with the stores. If they started afresh, nextId() could hand
            // out ids that records in the loaded file already have.
            _idCounter = st.value("idcounter", _idCounter);
            _tokenCounter = st.value("tokencounter", _tokenCounter);
        });
}

// Parts are saved and loaded in the order they were added. One added after useStateFile() is
// written from then on, but its saved content is not loaded, because loading happens once, inside
// that call.
void FakeServer::keepState(const std::string &name, StateSave save, StateLoad load)
{
    _stateParts.push_back({name, std::move(save), std::move(load)});
}

// Loads the file when there is one, then keeps the state in it. A missing file is no error: it is
// created from the present state. When reading fails, the path is not taken over, so a file that
// could not be understood is not overwritten by later requests.
bool FakeServer::useStateFile(const QString &path, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return fail(file.errorString());
        const json st = json::parse(file.readAll().toStdString(), nullptr, false);
        if (!st.is_object())
            return fail(QStringLiteral("not a state file of this server"));
        try {
            // Each registered part takes its own section, and a section without a part is ignored.
            // A part may throw on content it cannot use; the exception's text becomes the error
            // message.
            for (const StatePart &part : _stateParts)
                if (st.contains(part.name))
                    part.load(st[part.name]);
        } catch (const std::exception &e) {
            return fail(QString::fromUtf8(e.what()));
        }
    }
    _statePath = path;
    // Forgets the last written text, which may have gone to another path, so that saveState()
    // writes even when nothing has changed since.
    _savedState.clear();
    saveState();
    // saveState() reports nothing, so a new file that did not come into being is how a failed
    // first write is noticed.
    if (!QFile::exists(path))
        return fail(QStringLiteral("cannot write the file"));
    return true;
}

// Does nothing until useStateFile() has set a path. It is called after each dispatched request, so
// it has to be cheap to call when nothing changed.
void FakeServer::saveState()
{
    if (_statePath.isEmpty())
        return;
    json st = json::object();
    for (const StatePart &part : _stateParts)
        st[part.name] = part.save();
    std::string text = st.dump();
    // Most lists and lookups leave the stores alone; comparing the whole text spares them a write
    // to disk.
    if (text == _savedState)
        return;
    QDir().mkpath(QFileInfo(_statePath).absolutePath());
    // QSaveFile writes beside the target and replaces it at commit(), so a run that is broken off
    // in the middle leaves the previous state whole.
    QSaveFile file(_statePath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The state holds password digests and session tokens, so the file is for its owner alone.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text.data(), qint64(text.size()));
    // The text counts as written only after a successful commit. After a failure the next call
    // finds a difference and tries again.
    if (file.commit())
        _savedState = std::move(text);
}

FakeServer::~FakeServer() = default;

// Port 0 lets the system pick a free port, so several test runs can go side by side. The port
// really used is kept for baseUrl(); 0 means that listening failed.
bool FakeServer::start(quint16 port)
{
    _port = _server.listen(QHostAddress::LocalHost, port);
    return _port != 0;
}

// Of use only after a successful start(), since before it the port is not known. The address ends
// with a slash, so a path is added without one.
QString FakeServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(_port); }

// Returns copies in the order of arrival. Refused and canned requests are among them; "reply" is
// filled in only for those that reached dispatch().
QList<FakeServer::Request> FakeServer::requestsTo(const QString &ctrl, const QString &act) const
{
    QList<Request> out;
    for (const auto &r : _requests)
        if (r.ctrl == ctrl && r.act == act)
            out.append(r);
    return out;
}

// The key is "ctrl/act", or "apihost.txt" for the host file. A second reply for the same key
// replaces the first; they do not queue up.
void FakeServer::setCannedReply(const QString &ctrlAct, const CannedReply &reply) { _canned.insert(ctrlAct, reply); }

void FakeServer::setHostFile(int status, const QByteArray &body)
{
    _hostFileStatus = status;
    _hostFile = body;
}

// Creates an empty object at the first request for a user, so asking alone can change the store.
// The reference points into an ordered_json object, which keeps its members in a vector: do not
// hold it across a call that may add another user's settings.
json &FakeServer::userConfigs(const QString &uid)
{
    const std::string k = uid.toStdString();
    if (!_userConfigs.contains(k))
        _userConfigs[k] = json::object();
    return _userConfigs[k];
}

// The counter makes two tokens made within the same millisecond differ. It is part of the saved
// state, so it goes on counting after a restart from a state file.
QString FakeServer::newToken()
{
    return security::md5Hex(QStringLiteral("fake-token-%1-%2").arg(++_tokenCounter).arg(kclock::nowMs()));
}

// Takes the password as typed and stores its MD5 digest, the form in which a login sends it. A
// user with the same id is replaced, sessions included. Returns the token of a first session that
// belongs to no device yet.
QString FakeServer::addUser(const json &user, const QString &account, const QString &password)
{
    const std::string uid = user.at("id").get<std::string>();
    json entry = json::object();
    entry["user"] = user;
    entry["account"] = account.toStdString();
    entry["pwd"] = security::md5Hex(password).toStdString();
    // The entry has to be stored before setToken(), because keepSessions() does nothing for a user
    // it cannot find.
    _users[uid] = entry;
    const QString token = newToken();
    setToken(QString::fromStdString(uid), token);
    seedCategories(QString::fromStdString(uid), -1);
    return token;
}

// Gives the token of the latest session; a user may hold others that are valid as well. Empty for
// an unknown user or one without a session.
QString FakeServer::tokenOf(const QString &uid) const
{
    auto it = _users.find(uid.toStdString());
    if (it == _users.end())
        return QString();
    return QString::fromStdString(it->value("token", std::string()));
}

namespace {
// One login of a user. An empty device id marks a session that no device has used yet;
// claimSession() fills it in at the first request that brings the token.
json session(qint64 id, const QString &token, const QString &deviceId, const QString &name)
{
    return json::object({{"id", id},
                         {"token", token.toStdString()},
                         {"deviceid", deviceId.toStdString()},
                         {"name", name.toStdString()},
                         {"time", FakeServer::nowSec()}});
}

// The version arrives percent-encoded: "6.1%20x" gives "Linux 6.1 x", and an empty header gives
// "Linux".
QString deviceName(const FakeServer::Request &r)
{
    const QString version = QUrl::fromPercentEncoding(r.header(QStringLiteral("osvs")).toUtf8());
    return version.isEmpty() ? QStringLiteral("Linux") : QStringLiteral("Linux ") + version;
}

// An empty token matches nothing. Without that test a request without a token would match a
// session that has none stored.
bool holds(const json &s, const QString &token)
{
    return !token.isEmpty() && s.value("token", std::string()) == token.toStdString();
}
} // namespace

// Returns a copy, so a change takes effect only once it is given to keepSessions(). An unknown
// user has an empty list, which the callers read as not logged in.
json FakeServer::sessionsOf(const std::string &uid) const
{
    auto it = _users.find(uid);
    if (it == _users.end())
        return json::array();
    if (it->contains("sessions") && (*it)["sessions"].is_array())
        return (*it)["sessions"];
    // A state kept before sessions were: its one token.
    const QString token = QString::fromStdString(it->value("token", std::string()));
    return token.isEmpty() ? json::array() : json::array({session(1, token, QString(), QString())});
}

// Writes the list and sets "token" to that of the last entry, so callers have to put the newest
// session at the end. An empty list clears the token. The token is read before the list is moved
// away.
void FakeServer::keepSessions(const std::string &uid, json sessions)
{
    auto it = _users.find(uid);
    if (it == _users.end())
        return;
    (*it)["token"] = sessions.empty() ? std::string() : sessions.back().value("token", std::string());
    (*it)["sessions"] = std::move(sessions);
}

// Replaces all sessions of the user by a single one without a device. An empty token leaves none,
// which logs the user out everywhere.
void FakeServer::setToken(const QString &uid, const QString &token)
{
    keepSessions(uid.toStdString(),
                 token.isEmpty() ? json::array() : json::array({session(1, token, QString(), QString())}));
}

// A device has one session: a new login replaces the earlier one of the same device id and leaves
// the others valid. Sessions without a device id are not matched to each other and stay side by
// side.
void FakeServer::startSession(const QString &uid, const Request &r, const QString &token)
{
    const QString device = r.header(QStringLiteral("devid"));
    json kept = json::array();
    qint64 id = 0;
    for (const json &s : sessionsOf(uid.toStdString())) {
        // The highest id is taken over all sessions, also the one about to be dropped, so its id
        // is not used again. With id 1 on device A and id 2 on device B, a new login from B keeps
        // 1 and gets id 3.
        id = std::max(id, intOf(s, "id", 0));
        if (device.isEmpty() || s.value("deviceid", std::string()) != device.toStdString())
            kept.push_back(s);
    }
    kept.push_back(session(id + 1, token, device, deviceName(r)));
    keepSessions(uid.toStdString(), std::move(kept));
}

// A session of any device will do. A removed user has no list, so old tokens of that user fail
// here.
bool FakeServer::hasSession(const QString &uid, const QString &token) const
{
    for (const json &s : sessionsOf(uid.toStdString()))
        if (holds(s, token))
            return true;
    return false;
}

// Ties a session made by addUser() or setToken() to the first device that uses it, after which it
// shows up in loginRecords(). A session that has a device already is left alone, even when another
// device sends its token.
void FakeServer::claimSession(const QString &uid, const Request &r)
{
    const QString device = r.header(QStringLiteral("devid"));
    json sessions = sessionsOf(uid.toStdString());
    for (json &s : sessions)
        if (holds(s, r.header(QStringLiteral("utoken"))) && s.value("deviceid", std::string()).empty()
            && !device.isEmpty()) {
            s["deviceid"] = device.toStdString();
            s["name"] = deviceName(r).toStdString();
            s["time"] = FakeServer::nowSec();
            // Keeps the latest token last: the claimed session stays where it was.
            const std::string latest = tokenOf(uid).toStdString();
            (*_users.find(uid.toStdString()))["sessions"] = sessions;
            (*_users.find(uid.toStdString()))["token"] = latest;
            return;
        }
}

// Drops the session with this token and leaves the other devices logged in. keepSessions() then
// makes the last remaining session the one tokenOf() reports.
void FakeServer::endSession(const QString &uid, const QString &token)
{
    json kept = json::array();
    for (const json &s : sessionsOf(uid.toStdString()))
        if (!holds(s, token))
            kept.push_back(s);
    keepSessions(uid.toStdString(), std::move(kept));
}

// Swaps the token while the session keeps its id and device; the old token is refused from then
// on. The session moves to the end so that tokenOf() gives the renewed token. An empty result
// means that no session held the old one.
QString FakeServer::renewSession(const QString &uid, const QString &token)
{
    json sessions = sessionsOf(uid.toStdString());
    for (size_t i = 0; i < sessions.size(); ++i)
        if (holds(sessions[i], token)) {
            const QString renewed = newToken();
            // Copied before the erase, which destroys the original. The loop ends with the return
            // below, so the shortened list is not walked any further.
            json s = sessions[i];
            s["token"] = renewed.toStdString();
            sessions.erase(sessions.begin() + std::ptrdiff_t(i));
            sessions.push_back(s);
            keepSessions(uid.toStdString(), std::move(sessions));
            return renewed;
        }
    return QString();
}

// "iscurrent" is 1 for the session whose token the asking request carries, so the same list reads
// differently from each device.
json FakeServer::loginRecords(const QString &uid, const QString &token) const
{
    json list = json::array();
    for (const json &s : sessionsOf(uid.toStdString())) {
        // A session no device has used yet is no login of a device.
        const std::string device = s.value("deviceid", std::string());
        if (device.empty())
            continue;
        list.push_back(json::object({{"id", intOf(s, "id", 0)},
                                     {"time", intOf(s, "time", 0)},
                                     {"deviceid", device},
                                     {"iscurrent", holds(s, token) ? 1 : 0},
                                     {"name", s.value("name", std::string())}}));
    }
    return list;
}

// Both the id and the device id have to match for a session to go. A pair that fits none leaves
// the list as it was.
void FakeServer::endLoginRecord(const QString &uid, qint64 id, const QString &deviceId)
{
    json kept = json::array();
    for (const json &s : sessionsOf(uid.toStdString()))
        if (intOf(s, "id", 0) != id || s.value("deviceid", std::string()) != deviceId.toStdString())
            kept.push_back(s);
    keepSessions(uid.toStdString(), std::move(kept));
}

// Adds 27 categories on each call: 20 for spending and 7 for income. It does not look for earlier
// ones, so a second call for the same user and book would double them. Book -1 stands for the
// user's default book.
void FakeServer::seedCategories(const QString &uid, qint64 bookId)
{
    // The defaults a new account (and each new book) starts with: parents, some with children,
    // none of them editable.
    using Group = std::pair<const char *, std::vector<const char *>>;
    static const std::vector<Group> spend = {
        {"餐饮", {"早餐", "午餐", "晚餐", "零食"}}, {"交通", {"公交", "打车", "加油"}}, {"购物", {"日用", "服饰"}},
        {"娱乐", {}}, {"居住", {"房租", "水电"}}, {"医疗", {}}, {"教育", {}}, {"通讯", {}}, {"其他", {}}};
    static const std::vector<Group> income = {
        {"工资", {}}, {"奖金", {}}, {"理财", {"利息", "基金"}}, {"兼职", {}}, {"其他", {}}};
    // Returns the new id, so that a parent can be made first and its children can point to it. The
    // level follows from the parent: 2 with one, 1 without.
    auto make = [&](const char *name, int type, qint64 sort, const std::string &icon, qint64 parent) {
        json c = json::object();
        c["id"] = nextId();
        c["name"] = name;
        c["type"] = type;
        c["sort"] = sort;
        c["icon"] = icon;
        c["userid"] = uid.toStdString();
        c["parentid"] = parent;
        c["editable"] = 0;
        c["level"] = parent > 0 ? 2 : 1;
        c["bookid"] = bookId;
        _categories.push_back(c);
        return c["id"].get<qint64>();
    };
    auto add = [&](const std::vector<Group> &groups, int type, const std::string &iconPrefix) {
        qint64 sort = 0;
        for (const auto &[name, children] : groups) {
            const qint64 parent = make(name, type, sort, iconPrefix + std::to_string(sort + 1), -1);
            // Raised before the children are made, so they take the icon number of their parent.
            // The first group has sort 0 and icon "cate_spend_1", and its children get
            // "cate_spend_1" as well.
            ++sort;
            qint64 childSort = 0;
            for (const char *child : children) {
                make(child, type, childSort, iconPrefix + std::to_string(sort), parent);
                ++childSort;
            }
        }
    };
    add(spend, 0, "cate_spend_");
    add(income, 1, "cate_income_");
}

// Gives a test a user, one book and one cash account to start with. Categories are seeded three
// times: for the user's default book (through addUser), for the empty user id and for book 2001.
void FakeServer::seedDemo()
{
    json user = json::object();
    user["id"] = kDemoUid;
    user["name"] = "演示用户";
    user["avatar"] = "";
    user["phone"] = kDemoPhone;
    user["email"] = "";
    user["headerimg"] = "";
    user["time"] = FakeServer::nowSec();
    user["platform"] = 2;
    user["weixinid"] = "";
    addUser(user, QString::fromLatin1(kDemoPhone), QString::fromLatin1(kDemoPassword));
    // Nobody logged in asks with the empty user id: the defaults are there for them too.
    seedCategories(QString(), -1);
    json book = json::object();
    book["bookid"] = qint64(2001);
    book["userid"] = kDemoUid;
    book["name"] = "家庭账本";
    book["cover"] = "--";
    book["createtime"] = FakeServer::nowSec();
    book["sort"] = 0;
    book["type"] = 1;
    book["visible"] = 1;
    book["membercount"] = 1;
    book["typename"] = "日常账本";
    _books.push_back(book);
    // The member lists are keyed by the book id as text, so this key has to match the number in
    // "bookid" above. A book's members are found through this list, not through the book record.
    _members["2001"] = json::array({kDemoUid});
    seedCategories(QString::fromLatin1(kDemoUid), 2001);
    json asset = json::object();
    asset["id"] = nextId();
    asset["userid"] = kDemoUid;
    asset["name"] = "现金";
    asset["icon"] = "asset_cash";
    asset["money"] = 0.0;
    asset["incount"] = 1;
    asset["type"] = 1;
    asset["stype"] = 11;
    asset["status"] = 0;
    _assets.push_back(asset);
}

// Returns the reason for refusal, or an empty string when the request is in order. The checks go
// from the headers to the signature, so the message names the first thing that does not fit.
QString FakeServer::checkSignature(const Request &r) const
{
    for (const QString &h : kRequiredHeaders)
        if (r.header(h).isEmpty() && h != QLatin1String("osvs"))
            return QStringLiteral("缺少请求头 ") + h;
    if (!r.contentType.startsWith(QLatin1String("application/x-www-form-urlencoded")))
        return QStringLiteral("内容类型错误");
    // Both signature parts are computed from the path's ctrl and act below, so headers that name
    // another action are refused here with a message of their own.
    if (r.header(QStringLiteral("Ctrl")) != r.ctrl || r.header(QStringLiteral("Act")) != r.act)
        return QStringLiteral("请求路径与请求头不符");
    bool ok = false;
    const qint64 vs = r.header(QStringLiteral("VS")).toLongLong(&ok);
    if (!ok)
        return QStringLiteral("版本号错误");
    const QString pkg = r.header(QStringLiteral("Pkg"));
    const QString reqId = r.header(QStringLiteral("Reqid"));
    const qint64 now = FakeServer::nowSec();
    bool idOk = false;
    // The time used in the request id is not sent beside it, so each second within five minutes
    // either way is tried until one gives the same id. That is up to 601 tries, all of them for a
    // wrong signature, and a client clock more than 300 seconds off fails.
    for (qint64 t = now - 300; t <= now + 300 && !idOk; ++t)
        idOk = security::buildRequestIdAt(t, vs, pkg, r.ctrl, r.act) == reqId;
    if (!idOk)
        return QStringLiteral("签名校验失败");
    // The token is derived from the request id, so it is compared only after the id itself has
    // been confirmed.
    if (security::buildRequestToken(reqId, r.ctrl, r.act) != r.header(QStringLiteral("Tok")))
        return QStringLiteral("签名校验失败");
    return QString();
}

// Takes a request from arrival to answer. The log, the canned replies, the method, the signature,
// the action and the saving come in this order, and each early return skips what follows.
void FakeServer::handle(const QString &ctrl, const QString &act, const QHttpServerRequest &req,
                        QHttpServerResponder &&responder)
{
    Request r;
    r.ctrl = ctrl;
    r.act = act;
    for (const auto &h : req.headers()) {
        r.headers.append({QString::fromUtf8(h.first), QString::fromUtf8(h.second)});
        if (h.first.compare("Content-Type", Qt::CaseInsensitive) == 0)
            r.contentType = QString::fromUtf8(h.second);
    }
    r.body = req.body();
    r.fields = form_codec::decodeForm(r.body);
    // Logged before any check, so a test also sees requests that are refused or left hanging.
    _requests.append(r);
    // The hook runs before an answer is chosen, so a canned reply it sets already applies to this
    // very request.
    if (_onRequest)
        _onRequest(r);

    const QString key = ctrl + QLatin1Char('/') + act;
    auto canned = _canned.find(key);
    if (canned != _canned.end()) {
        // Copied before the erase, which would invalidate the iterator. Canned replies come ahead
        // of the method and signature checks, so they answer any request to that path.
        const CannedReply c = *canned;
        if (c.once)
            _canned.erase(canned);
        // The responder is kept and not written to, so the client goes on waiting. Together with
        // "once", a single request hangs and the next one is answered as usual.
        if (c.hang) {
            _hanging.push_back(std::move(responder));
            return;
        }
        responder.write(c.body, "application/json", QHttpServerResponder::StatusCode(c.status));
        return;
    }
    if (req.method() != QHttpServerRequest::Method::Post) {
        responder.write(QHttpServerResponder::StatusCode::MethodNotAllowed);
        return;
    }
    const QString bad = checkSignature(r);
    if (!bad.isEmpty()) {
        responder.write(envelope(403, bad, json::object()), "application/json");
        return;
    }
    // Remembered so that the reply can be attached to its own log entry afterwards. The range
    // check further down covers a log that was shortened while the action ran.
    const qsizetype index = _requests.size() - 1;
    qint64 ec = 200;
    QString em;
    json data;
    try {
        data = dispatch(r, ec, em);
        // Only successful data is reshaped, including what an added handler returned. It stands
        // inside the try block, so data that cannot be reshaped ends as ec 400 too.
        if (ec == 200)
            data = wireReply(key, std::move(data));
    } catch (const std::exception &e) {
        // A person reads the message: the reader's own words go to the server's log only.
        ec = 400;
        em = QStringLiteral("参数错误");
        data = json::object();
        qWarning().noquote() << "fake server:" << key << "failed:" << QString::fromUtf8(e.what());
    }
    // The log keeps the data as the program receives it, after wireReply() but without the
    // envelope. For a failed request it is the data that goes with the error.
    if (index >= 0 && index < _requests.size())
        _requests[index].reply = data;
    // Removing the key makes the hold count for one request. Canned or refused requests returned
    // earlier and do not use it up.
    if (_holdNext.remove(key)) {
        // Made now, from what the server holds now; sent when the test lets it go.
        _held.push_back({std::move(responder), envelope(ec, em, data)});
        saveState();
        return;
    }
    responder.write(envelope(ec, em, data), "application/json");
    // Saved after failures too, since an action that threw may have changed a store before it did.
    saveState();
}

// Sends the held answers oldest first. Each is taken off the queue before it is written, so it
// cannot be sent twice.
void FakeServer::releaseHeld()
{
    while (!_held.empty()) {
        auto held = std::move(_held.front());
        _held.pop_front();
        held.first.write(held.second, "application/json");
    }
}

json FakeServer::ok(const json &data) { return data; }

// Reads the "uid" field alone. An unknown user gives a null value, not an empty object.
json FakeServer::userFromRequest(const Request &r) const
{
    const std::string uid = r.field(QStringLiteral("uid")).toStdString();
    auto it = _users.find(uid);
    return it == _users.end() ? json() : (*it)["user"];
}

// The server counts the month's spend bills into its budgets: a category budget its category's
// bills (a child category's under its parent), the whole budget all of them (and, apart, those of
// budgeted categories). Bills flagged out of budgets (flag bit 2) count nothing.
json FakeServer::withBudgetUsage(json budgets, const json &bills) const
{
    // Collected before the main loop because the whole budget needs the categories of all the
    // others, wherever it stands in the list. Flag 2 marks a category budget and flag 1 the whole
    // budget.
    std::set<qint64> budgeted;
    for (const json &b : budgets)
        if (FakeServer::intOf(b, "flag", 0) == 2)
            budgeted.insert(FakeServer::intOf(b, "cateid", 0));
    for (json &b : budgets) {
        const bool whole = FakeServer::intOf(b, "flag", 0) == 1;
        double used = 0, cateUsed = 0;
        qint64 count = 0;
        for (const json &bill : bills) {
            // "extra" may be an object or JSON text. Text that does not parse gives a value that
            // is no object, so the bill has flag 0 and is counted.
            json extra = bill.contains("extra") ? bill["extra"] : json();
            if (extra.is_string())
                extra = json::parse(extra.get<std::string>(), nullptr, false);
            const qint64 flag = extra.is_object() ? FakeServer::intOf(extra, "flag", 0) : 0;
            const bool spend = bill.contains("type") && bill["type"].is_number_integer() && bill["type"].get<qint64>() == 0;
            // Bit 2 is tested apart from the other bits, so flags 2 and 3 both leave the bill out,
            // while 1 does not.
            if (!spend || (flag & 2) != 0)
                continue;
            const qint64 cate = budgetCategoryOf(bill);
            const double money = bill.contains("money") && bill["money"].is_number() ? bill["money"].get<double>() : 0.0;
            // With a bill of 30 in budgeted category 5 and one of 20 in category 6, which has no
            // budget, the whole budget gets used 50, count 2 and totalCateUsed 30. The budget of
            // category 5 gets used 30 and count 1, and its totalCateUsed stays 0.
            if (whole || cate == FakeServer::intOf(b, "cateid", 0)) {
                used += money;
                ++count;
            }
            if (whole && budgeted.count(cate))
                cateUsed += money;
        }
        b["used"] = used;
        b["totalCateUsed"] = cateUsed;
        b["count"] = count;
    }
    return budgets;
}

// Lets a caller edit the stored user in place; null for an unknown id. The pointer goes stale when
// a user is added or removed, because the entries lie in a vector.
json *FakeServer::userRecord(const QString &uid)
{
    auto it = _users.find(uid.toStdString());
    return it == _users.end() ? nullptr : &(*it)["user"];
}

// Takes the digest itself, unlike addUser(), which makes it from the password. Nothing happens for
// an unknown user, and the sessions stay valid.
void FakeServer::setPasswordDigest(const QString &uid, const QString &digest)
{
    auto it = _users.find(uid.toStdString());
    if (it != _users.end())
        (*it)["pwd"] = digest.toStdString();
}

QString FakeServer::passwordDigestOf(const QString &uid) const
{
    auto it = _users.find(uid.toStdString());
    return it == _users.end() ? QString() : QString::fromStdString((*it).value("pwd", std::string()));
}

// Removes the login together with its sessions, so the user's next request that needs a session is
// refused. Bills, books, categories and accounts stay in their stores.
void FakeServer::removeUser(const QString &uid)
{
    _users.erase(uid.toStdString());
}

namespace {
// Filters carry id lists as text: "3, 5," gives 3 and 5. A missing key gives an empty list, and a
// value that is not text throws, which ends in ec 400.
QList<qint64> idsOf(const json &flts, const char *key)
{
    QList<qint64> out;
    for (const QString &t :
         QString::fromStdString(flts.value(key, std::string())).split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << t.trimmed().toLongLong();
    return out;
}

// The seconds a date filter of "flts" covers; a month follows the book's month-start day.
std::pair<qint64, qint64> timeSpan(const json &flts, const QString &range)
{
    // Of several date filters one counts, in the order month, year, date. Both ends of the span
    // belong to it, and a month is given as "year,month", such as "2024,3".
    if (flts.contains("month")) {
        const QStringList ym =
            QString::fromStdString(flts["month"].get<std::string>()).split(QLatin1Char(','));
        const qint64 year = ym.value(0).toLongLong(), month = ym.value(1).toLongLong();
        const std::optional<BookConfig> config =
            range.isEmpty() ? std::nullopt : std::optional<BookConfig>(BookConfig(range));
        const QList<qint64> span = BookConfig::getTimeRangeInSec(year, month, config);
        return {span.value(0), span.value(1)};
    }
    if (flts.contains("year")) {
        const int year = QString::fromStdString(flts["year"].get<std::string>()).toInt();
        // From local midnight of 1 January to one second before the next 1 January, since the end
        // is included. 2024 therefore ends at 23:59:59 on 31 December 2024.
        return {QDateTime(QDate(year, 1, 1), QTime(0, 0)).toSecsSinceEpoch(),
                QDateTime(QDate(year + 1, 1, 1), QTime(0, 0)).toSecsSinceEpoch() - 1};
    }
    if (flts.contains("date") && flts["date"].is_string()) {
        // Start and end come as "start,end" in seconds and are used as given. Text without exactly
        // two parts falls through to the unlimited span.
        const QStringList se =
            QString::fromStdString(flts["date"].get<std::string>()).split(QLatin1Char(','));
        if (se.size() == 2)
            return {se.at(0).toLongLong(), se.at(1).toLongLong()};
    }
    // No date filter: every time is inside. statistics() recognises this lower bound and puts the
    // time of the earliest bill in its place.
    return {LLONG_MIN, LLONG_MAX};
}

} // namespace

qint64 FakeServer::nowSec() { return kclock::nowSec(); }

// Reads a number from records that may be null or lack the key; both give the fallback. This
// spares callers a check before each comparison and keeps operator[] from adding a key.
qint64 FakeServer::intOf(const json &record, const char *key, qint64 fallback)
{
    if (!record.is_object())
        return fallback;
    const auto it = record.find(key);
    return it == record.end() ? fallback : balance::jsonInt(*it, fallback);
}

double FakeServer::moneyOf(const json &record, const char *key, double fallback)
{
    if (!record.is_object())
        return fallback;
    const auto it = record.find(key);
    return it == record.end() ? fallback : balance::jsonDouble(*it, fallback);
}

json FakeServer::extraOf(const json &bill)
{
    return bill.is_object() && bill.contains("extra") ? balance::BillRow(bill).extra() : json::object();
}

// Narrows what listBills() lets the user see. All filters have to agree, and one that is not given
// lets each bill pass. The answer keeps the order of listBills(), newest first.
json FakeServer::filteredBills(const QString &uid, const json &flts, const QString &range) const
{
    const auto span = timeSpan(flts, range);
    // The presence of the key is tested, not the length of the list: "books" with empty text lets
    // no bill through, while without the key all books count.
    const bool byBooks = flts.contains("books");
    const QList<qint64> books = idsOf(flts, "books");
    QStringList members;
    for (const QString &m : QString::fromStdString(flts.value("members", std::string()))
                                .split(QLatin1Char(','), Qt::SkipEmptyParts))
        members << m.trimmed();
    // "type" is preferred when both keys are there. A -1 among the types means all of them, so the
    // list is cleared and the test below is passed over.
    QList<qint64> types = idsOf(flts, flts.contains("type") ? "type" : "types");
    if (types.contains(-1))
        types.clear();
    const QList<qint64> assets = idsOf(flts, "assets");
    // A negative bound means no limit. "10,50" lets through amounts from 10 to 50, both included.
    double minMoney = -1, maxMoney = -1;
    if (flts.contains("moneyrange")) {
        const QStringList mm =
            QString::fromStdString(flts["moneyrange"].get<std::string>()).split(QLatin1Char(','));
        minMoney = mm.value(0).toDouble();
        maxMoney = mm.value(1).toDouble();
    }
    return listBills(uid, [&](const json &b) {
        const qint64 t = intOf(b, "time", 0);
        if (t < span.first || t > span.second)
            return false;
        if (byBooks && !books.contains(intOf(b, "bookid", -1)))
            return false;
        if (!members.isEmpty() && !members.contains(QString::fromStdString(b.value("userid", std::string()))))
            return false;
        if (!types.isEmpty() && !types.contains(intOf(b, "type", -1)))
            return false;
        // An account matches as the bill's own, as its source or as its target, so a transfer from
        // 5 to 6 is found when asking for either one.
        if (!assets.isEmpty() && !assets.contains(intOf(b, "assetid", -1)) &&
            !assets.contains(intOf(b, "fromid", -1)) && !assets.contains(intOf(b, "targetid", -1)))
            return false;
        const double money = b.contains("money") && b["money"].is_number() ? b["money"].get<double>() : 0.0;
        if (minMoney >= 0 && money < minMoney)
            return false;
        if (maxMoney >= 0 && money > maxMoney)
            return false;
        return true;
    });
}

// Works on bills that are already filtered; the filters are read again only for the time span and
// for whether a year was asked for. One pass adds each bill to the totals and to the rows of its
// day, month, member and category. The rows become JSON afterwards.
json FakeServer::statistics(const json &bills, const json &flts, const QString &range) const
{
    // Sums as the statistics page reads them: each bill's share from BillStatItem, spending and
    // income by (parent) category, by member, by day (a month or a short range) or by month (a year).
    struct Row {
        double spend = 0, income = 0, transfee = 0, baoxiaoincome = 0;
        qint64 count = 0, time = 0;
    };
    auto rowJson = [](const Row &r) {
        return json::object({{"spend", r.spend},
                             {"income", r.income},
                             {"baoxiaoincome", r.baoxiaoincome},
                             {"transfee", r.transfee},
                             {"count", r.count}});
    };
    const bool yearly = flts.contains("year");
    double spend = 0, income = 0, transfer = 0, transfee = 0, coupon = 0, baoxiao = 0, bxIncome = 0,
           credit = 0, refund = 0, refundIncome = 0, flag = 0;
    qint64 spendCount = 0, incomeCount = 0, minTime = LLONG_MAX;
    std::map<qint64, Row> days, months;
    std::map<std::string, Row> members;
    std::map<std::string, std::string> memberNames;
    struct Cate {
        json category = json::object();
        Row row;
        double self = 0;
        std::map<qint64, Cate> subs;
    };
    std::map<qint64, Cate> spendCates, incomeCates;
    // A bill in a sub-category books onto its parent, which the answer names as the stored
    // category it is.
    auto storedCategory = [this](qint64 id) {
        for (const json &c : _categories)
            if (intOf(c, "id", 0) == id)
                return c;
        return json();
    };
    auto bookCate = [&storedCategory](std::map<qint64, Cate> &cates, const json &bill, double value,
                                      bool isIncome) {
        const json c =
            bill.contains("category") && bill["category"].is_object() ? bill["category"] : json::object();
        // The id comes from the category attached to the bill, or else from "cateid". Without an
        // attached category the parent is unknown and the bill is booked under its own id.
        const qint64 id = intOf(c, "id", intOf(bill, "cateid", -1));
        const qint64 parent = intOf(c, "parentid", -1);
        Cate &top = cates[parent > 0 ? parent : id];
        // A pointer to the member picks spending or income once, so both kinds go through the same
        // code.
        double Row::*field = isIncome ? &Row::income : &Row::spend;
        top.row.*field += value;
        top.row.count += 1;
        // The amount goes to the parent's row and to the sub-row. With 20 booked on the parent and
        // 30 on a child, the parent shows 50, count 2 and selfvalue 20, and its sublist has the
        // child with 30.
        if (parent > 0) {
            Cate &sub = top.subs[id];
            sub.category = c;
            sub.row.*field += value;
            sub.row.count += 1;
            if (top.category.empty())
                top.category = storedCategory(parent);
            if (top.category.empty())
                top.category = json::object({{"id", parent},
                                             {"name", ""},
                                             {"type", isIncome ? 1 : 0},
                                             {"parentid", -1},
                                             {"level", 1}});
        } else {
            top.category =
                c.empty() ? json::object({{"id", id}, {"name", ""}, {"type", isIncome ? 1 : 0}}) : c;
            top.self += value;
        }
    };
    for (const json &b : bills) {
        // A bill that cannot be read adds to no figure, though it still goes out in "billlist".
        const std::optional<Bill> bill = Bill::fromJson(b);
        if (!bill)
            continue;
        const BillStatItem it = BillStatItem::fromBill(*bill);
        const qint64 type = bill->type.value_or(-1);
        const qint64 time = bill->time.value_or(0);
        minTime = std::min(minTime, time);
        const QDate day = QDateTime::fromSecsSinceEpoch(time).date();
        // The key is local midnight, so the map is ordered by day. Months are keyed by their
        // number alone, which is enough because they go out only for a filter of a single year.
        Row &d = days[QDateTime(day, QTime(0, 0)).toSecsSinceEpoch()];
        Row &m = months[day.month()];
        // Keeps the time of the day's latest bill, which goes out as "datetime".
        d.time = m.time = std::max(d.time, time);
        const std::string who = b.value("userid", std::string());
        Row &mem = members[who];
        if (b.contains("username") && b["username"].is_string())
            memberNames[who] = b["username"].get<std::string>();
        double daySpend = 0, dayIncome = 0, dayFee = 0, dayBx = 0;
        // The type decides which figures a bill feeds: 0 and 10 spending, 1 and 11 income, 2 and 3
        // transfers, 5 the reimbursement sums. The refund, coupon and flag sums further down are
        // added for all types.
        if (type == 0 || type == 10) {
            if (it.spend > 0) {
                spend += it.spend;
                ++spendCount;
                daySpend = it.spend;
                bookCate(spendCates, b, it.spend, false);
            }
            // Refund income raises the number of incomes but stays out of the income total and the
            // rows. It is reported as "refundincome" and enters the daily average.
            if (it.refundIncome > 0) {
                refundIncome += it.refundIncome;
                ++incomeCount;
            }
        } else if (type == 1 || type == 11) {
            if (it.income > 0) {
                income += it.income;
                ++incomeCount;
                dayIncome = it.income;
                bookCate(incomeCates, b, it.income, true);
            }
        } else if (type == 2 || type == 3) {
            transfer += it.transfer;
            credit += it.creditHuanKuan;
            transfee += it.transfee;
            dayFee = it.transfee;
        } else if (type == 5) {
            baoxiao += it.baoxiao;
            bxIncome += it.bxIncome;
            dayBx = it.bxIncome;
            // Of a type 5 bill, only this share counts as spending and is booked on the category.
            if (it.bxSpend > 0) {
                spend += it.bxSpend;
                daySpend = it.bxSpend;
                bookCate(spendCates, b, it.bxSpend, false);
            }
        }
        refund += it.refund;
        coupon += it.coupon;
        // A net figure: income less spending that is flagged as not counted, so it can be
        // negative.
        flag += it.notCountIncome - it.notCountSpend;
        // A bill raises a row's count by one at most, and a bill with neither spending nor income,
        // such as a transfer, by none. Its fee still reaches the row.
        const qint64 counted = daySpend > 0 || dayIncome > 0 ? 1 : 0;
        for (Row *r : {&d, &m, &mem}) {
            r->spend += daySpend;
            r->income += dayIncome;
            r->transfee += dayFee;
            r->baoxiaoincome += dayBx;
            r->count += counted;
        }
    }
    // Categories come out in the order of their ids, as the map holds them. "sublist" is left out
    // when there is no child, so its presence tells that there are some.
    auto cateList = [&](const std::map<qint64, Cate> &cates) {
        json out = json::array();
        for (const auto &[id, c] : cates) {
            json j = rowJson(c.row);
            j["category"] = c.category;
            j["selfvalue"] = c.self;
            if (!c.subs.empty()) {
                json subs = json::array();
                for (const auto &[sid, sc] : c.subs) {
                    json sj = rowJson(sc.row);
                    sj["category"] = sc.category;
                    sj["selfvalue"] = 0.0;
                    subs.push_back(sj);
                }
                j["sublist"] = subs;
            }
            out.push_back(j);
        }
        return out;
    };
    json s = json::object();
    s["totalincome"] = income;
    s["totalspend"] = spend;
    const auto span = timeSpan(flts, range);
    // Without a date filter the span starts at the earliest bill; counting from the lower limit
    // would make the averages meaningless.
    qint64 from = span.first == LLONG_MIN ? minTime : span.first;
    // The end is cut at the present, so a running month is averaged over the days so far and not
    // over its full length.
    const qint64 to = std::min<qint64>(span.second, FakeServer::nowSec());
    // Begun days count in full: from midnight on the 1st to noon on the 3rd is 2.5 days, which
    // gives 2 + 1 = 3. A span that lies wholly in the future gives 0, and the averages below then
    // stay 0 instead of dividing by it.
    const qint64 dayCount = bills.empty() || to < from ? 0 : (to - from) / 86400 + 1;
    s["dayaveragespend"] = dayCount > 0 && !yearly ? (spend + transfee) / double(dayCount) : 0.0;
    s["dayaverageincome"] =
        dayCount > 0 && !yearly ? (income + bxIncome + refundIncome) / double(dayCount) : 0.0;
    s["incomecount"] = incomeCount;
    s["spendcount"] = spendCount;
    // Divides by the months that hold a bill, not by 12: a year with bills in three months is
    // divided by 3. In a yearly answer the daily averages are 0.
    s["monthaveragespend"] = yearly && !months.empty() ? (spend + transfee) / double(months.size()) : 0.0;
    s["catebills"] = cateList(spendCates);
    s["incatebills"] = cateList(incomeCates);
    if (yearly) {
        json list = json::array();
        // Walked backwards so that the latest month comes first, as the days do below.
        for (auto it = months.rbegin(); it != months.rend(); ++it) {
            json j = rowJson(it->second);
            j["title"] = std::to_string(it->first) + "月";
            j["monthint"] = it->first;
            j["isaverage"] = false;
            list.push_back(j);
        }
        s["monthbills"] = list;
    } else {
        json list = json::array();
        for (auto it = days.rbegin(); it != days.rend(); ++it) {
            json j = rowJson(it->second);
            j["date"] =
                QDateTime::fromSecsSinceEpoch(it->first).toString(QStringLiteral("MM-dd")).toStdString();
            j["datetime"] = it->second.time;
            list.push_back(j);
        }
        s["daybills"] = list;
    }
    json memberList = json::array();
    for (const auto &[uid, row] : members) {
        json j = rowJson(row);
        j["userid"] = uid;
        // The name is known here only if a bill carried one; "stat/full2" then puts in the names
        // of stored users.
        j["name"] = memberNames.count(uid) ? memberNames[uid] : std::string();
        memberList.push_back(j);
    }
    s["memberdata"] = memberList;
    s["billlist"] = bills;
    s["totaltransfer"] = transfer;
    s["totaltransfee"] = transfee;
    s["totalcoupon"] = coupon;
    s["totalbaoxiao"] = baoxiao;
    s["totalbaoxiaoincome"] = bxIncome;
    s["totalcredithuankuan"] = credit;
    s["totalrefund"] = refund;
    s["refundincome"] = refundIncome;
    s["totalflag"] = flag;
    return s;
}

namespace {
// A bill goes out with exactly these keys, in this order, and those it lacks are null or a
// default. A stored key that is not listed does not reach the program, so a new one has to be
// added here. The two lists below do the same for categories and books.
const char *const kBillKeys[] = {"id",         "userid",     "bookid",   "type",    "remark",   "money",
                                 "status",     "cateid",     "time",     "createtime", "updatetime", "assetid",
                                 "fromid",     "targetid",   "descinfo", "category", "extra",    "fromact",
                                 "targetact",  "packid",     "platform", "username", "bookname", "images"};
const char *const kCategoryKeys[] = {"id",     "name",     "type",     "sort",  "icon",
                                     "userid", "parentid", "editable", "level", "bookid"};
const char *const kBookKeys[] = {"bookid",  "userid",      "name",      "cover",    "createtime",
                                 "sort",    "type",        "visible",   "membercount", "typename",
                                 "memberid", "config"};

// The check comes first because operator[] on a constant object must not be asked for a key that
// is not there. A key that is present with null stays null; the default is for missing keys.
json valueOr(const json &record, const char *key, const json &def = nullptr)
{
    return record.is_object() && record.contains(key) ? record[key] : def;
}
} // namespace

json FakeServer::wireCategory(const json &c)
{
    // A key a stored category lacks gets the value a reader takes for it anyway.
    static const json defaults = {{"parentid", -1}, {"editable", 1}, {"level", 1}, {"bookid", -1}};
    json out = json::object();
    for (const char *k : kCategoryKeys)
        out[k] = valueOr(c, k, valueOr(defaults, k));
    return out;
}

// Builds a fresh record and leaves the stored one alone. The category is looked up anew, so
// renaming a category shows in bills that were stored before.
json FakeServer::wireBill(const json &stored, bool forExport) const
{
    static const json defaults = {{"packid", -1}, {"platform", 0}};
    json out = json::object();
    for (const char *k : kBillKeys)
        out[k] = valueOr(stored, k, valueOr(defaults, k));
    out["category"] = categoryOf(stored);
    if (forExport) {
        const json who = valueOr(stored, "userid");
        if (who.is_string() && _users.contains(who.get<std::string>()))
            out["username"] = _users[who.get<std::string>()]["user"].value("name", std::string());
        // The export names the accounts: the paying side (or the bill's own account) first, the
        // receiving side (a transfer's target, a reimbursement's account) second.
        const auto nameOf = [this](const json &id) -> json {
            // Ids of 0 and below are no account, so they give no name, as does an account that is
            // not found.
            const json *a = id.is_number_integer() && id.get<qint64>() > 0 ? account(id.get<qint64>()) : nullptr;
            return a && a->contains("name") ? (*a)["name"] : json();
        };
        const json from = nameOf(valueOr(stored, "fromid"));
        const json own = nameOf(valueOr(stored, "assetid"));
        const json target = nameOf(valueOr(stored, "targetid"));
        // A transfer from 5 to 6 gets the name of 5 in "fromact" and that of 6 in "targetact". A
        // spend with assetid 5 and no source gets the name of 5 in "fromact". When no name is
        // found, the stored text stays.
        if (!from.is_null() || !own.is_null())
            out["fromact"] = from.is_null() ? own : from;
        if (!target.is_null())
            out["targetact"] = target;
    }
    // An empty list of pictures goes out as null, the same as a bill that has no such key.
    if (out["images"].is_array() && out["images"].empty())
        out["images"] = nullptr;
    return out;
}

// A value that is no list, and an entry that is no object, passes through unchanged, so lists of
// plain ids come to no harm.
json FakeServer::wireBills(const json &list, bool forExport) const
{
    if (!list.is_array())
        return list;
    json out = json::array();
    for (const json &b : list)
        out.push_back(b.is_object() ? wireBill(b, forExport) : b);
    return out;
}

// When a lookup is set it replaces the server's own list entirely: an account it does not know is
// not searched for in _assets. The pointer is for immediate use, since it leads into the store.
const json *FakeServer::account(qint64 id) const
{
    if (_accountLookup)
        return _accountLookup(id);
    for (const json &a : _assets)
        if (intOf(a, "id", 0) == id)
            return &a;
    return nullptr;
}

// Null when neither source has a category. The result has gone through wireCategory(), so it has
// the same keys as an entry of the category list.
json FakeServer::categoryOf(const json &stored) const
{
    // The server's own category of the row's id; else the category the row was stored with.
    const qint64 cate = intOf(stored, "cateid", 0);
    for (const json &c : _categories)
        if (cate > 0 && intOf(c, "id", 0) == cate)
            return wireCategory(c);
    const json given = valueOr(stored, "category");
    if (given.is_object() && given.contains("id"))
        return wireCategory(given);
    return nullptr;
}

// A bill in category 12, of level 2 under 5, counts for the budget of 5. The category has to have
// both level 2 and a parent id above 0; otherwise the bill's own category is used.
qint64 FakeServer::budgetCategoryOf(const json &bill) const
{
    const qint64 own = intOf(bill, "cateid", 0);
    const json c = categoryOf(bill);
    if (c.is_object() && intOf(c, "level", 1) == 2 && intOf(c, "parentid", 0) > 0)
        return intOf(c, "parentid", 0);
    return own;
}

// "used", "totalCateUsed" and "count" are copied, not computed: they are null unless
// withBudgetUsage() has filled them in before.
json FakeServer::wireBudget(const json &stored) const
{
    static const char *const keys[] = {"budgetid", "userid", "bookid", "type", "typeinfo", "flag", "cateid",
                                       "money",    "createtime", "used", "totalCateUsed", "count"};
    json out = json::object();
    for (const char *k : keys)
        out[k] = valueOr(stored, k);
    // A category budget names its category, as a bill does.
    out["category"] = categoryOf(stored);
    return out;
}

// The default book is not in the book store; it is built with id -1 each time it is needed. Asking
// for the user's settings may create an empty entry for them, so this method can change the state.
json FakeServer::defaultBook(const std::string &uid)
{
    json b = json::object();
    b["bookid"] = -1;
    b["userid"] = uid;
    b["name"] = "默认账本";
    // The user's own cover of it when one is set, else the server's.
    const json &configs = userConfigs(QString::fromStdString(uid));
    const json mine = configs.contains("headerimg") ? configs["headerimg"] : json();
    b["cover"] = mine.is_string() && !mine.get<std::string>().empty() ? mine : json("cover_default.png");
    const json *user = _users.contains(uid) ? &_users[uid]["user"] : nullptr;
    b["createtime"] = user && user->contains("time") ? (*user)["time"] : json(0);
    b["sort"] = 0;
    b["type"] = 1;
    b["visible"] = 1;
    b["membercount"] = 1;
    b["typename"] = "日常账本";
    return b;
}

// Searches all bills of type 20 for those whose "extra" names this bill as "refundsid". The link
// is read from the refund's side, so it does not depend on the list the spend keeps.
QList<qint64> FakeServer::refundsOf(qint64 billId) const
{
    QList<qint64> out;
    for (const json &b : _bills) {
        if (intOf(b, "type", -1) != 20 || !b.contains("extra"))
            continue;
        json extra = b["extra"];
        if (extra.is_string())
            extra = json::parse(extra.get<std::string>(), nullptr, false);
        if (extra.is_object() && intOf(extra, "refundsid", 0) == billId)
            out << intOf(b, "id", 0);
    }
    return out;
}

// Takes a refund off the list its spend keeps; a bill of another type is ignored. The spend may be
// gone already, and then nothing is left to do. It has to run while the refund is still stored,
// since its link is read from it.
void FakeServer::unlinkRefund(const json &refund)
{
    const balance::BillRow row(refund);
    if (row.type() != balance::bill_type::kRefund)
        return;
    const auto source = _bills.find(std::to_string(row.refundSourceId()));
    if (source == _bills.end())
        return;
    // Works on a row of its own and writes "extra" back only if the refund was really listed.
    balance::BillRow unlinked(*source);
    if (unlinked.removeRefund(row.id()))
        (*source)["extra"] = unlinked.extra();
}

// Someone who is no longer a stored user still appears, with an empty name and picture, so the
// number of members stays right.
json FakeServer::wireMember(const std::string &uid, qint64 bookId) const
{
    const json user = _users.contains(uid) ? _users[uid].value("user", json::object()) : json::object();
    json m = json::object();
    m["bookid"] = bookId;
    m["id"] = uid;
    m["name"] = user.value("name", std::string());
    m["avatar"] = user.value("avatar", std::string());
    return m;
}

// Members are kept apart from the book records and joined here, so a change in a user's name shows
// in each book without touching it.
json FakeServer::wireBook(const json &stored) const
{
    json out = json::object();
    for (const char *k : kBookKeys)
        out[k] = valueOr(stored, k);
    const qint64 id = intOf(stored, "bookid", 0);
    json members = json::array();
    const std::string key = std::to_string(id);
    if (_members.contains(key))
        for (const json &m : _members[key])
            if (m.is_string())
                members.push_back(wireMember(m.get<std::string>(), id));
    // A book nobody joined (the default book) has its owner alone.
    if (members.empty() && stored.contains("userid") && stored["userid"].is_string())
        members.push_back(wireMember(stored["userid"].get<std::string>(), id));
    out["members"] = members;
    return out;
}

// Brings answers into the form the program reads, chosen by action. Answers of added handlers come
// through here too, so they may return stored records as they are. Data that is not an object is
// left alone.
json FakeServer::wireReply(const QString &ctrlAct, json data) const
{
    if (!data.is_object())
        return data;
    // A new action that answers with a list of bills has to be added here; otherwise its bills go
    // out as stored, without the full set of keys and the looked-up category.
    static const QStringList billLists = {
        QStringLiteral("bill/list"),         QStringLiteral("bill/listbycate"),   QStringLiteral("bill/listbyparentcate"),
        QStringLiteral("bill/listbymember"), QStringLiteral("bill/listbydayv2"),  QStringLiteral("bill/listbytype"),
        QStringLiteral("bill/listbyfee"),    QStringLiteral("bill/listbyasset"),  QStringLiteral("bill/listbypack"),
        QStringLiteral("bill/listbaox3"),    QStringLiteral("bill/refund2"),      QStringLiteral("bill/listbysearchv2"),
        QStringLiteral("export/fetchlist")};
    if (billLists.contains(ctrlAct) && data.contains("list"))
        data["list"] = wireBills(data["list"], ctrlAct == QLatin1String("export/fetchlist"));
    if (ctrlAct == QLatin1String("stat/full2") && data.contains("billlist"))
        data["billlist"] = wireBills(data["billlist"], false);
    if (data.contains("list") && data["list"].is_array() && ctrlAct.startsWith(QLatin1String("budget/"))) {
        json budgets = json::array();
        for (const json &b : data["list"])
            budgets.push_back(b.is_object() ? wireBudget(b) : b);
        data["list"] = budgets;
    }
    if (ctrlAct == QLatin1String("bill/list") && data.contains("budgets") && data["budgets"].is_array()) {
        json budgets = json::array();
        for (const json &b : data["budgets"])
            budgets.push_back(b.is_object() ? wireBudget(b) : b);
        data["budgets"] = budgets;
    }
    if (data.contains("bills") && (ctrlAct.startsWith(QLatin1String("budget/"))
                                   || ctrlAct.startsWith(QLatin1String("installment/"))
                                   || ctrlAct.startsWith(QLatin1String("repeat_task/"))))
        data["bills"] = wireBills(data["bills"], false);
    if (ctrlAct == QLatin1String("asset/submit") && data.contains("bill") && data["bill"].is_object())
        data["bill"] = wireBill(data["bill"]);
    if (ctrlAct == QLatin1String("category/listv2") && data.contains("list") && data["list"].is_array()) {
        json cates = json::array();
        for (const json &c : data["list"])
            cates.push_back(c.is_object() && c.contains("id") ? wireCategory(c) : c);
        data["list"] = cates;
    }
    if (ctrlAct == QLatin1String("book/list") && data.contains("list") && data["list"].is_array()) {
        json books = json::array();
        for (const json &b : data["list"])
            books.push_back(b.is_object() && b.contains("bookid") ? wireBook(b) : b);
        data["list"] = books;
    }
    if (ctrlAct == QLatin1String("book/members") && data.contains("list") && data["list"].is_array()) {
        json members = json::array();
        for (const json &m : data["list"]) {
            if (!m.is_object()) {
                members.push_back(m);
                continue;
            }
            json out = json::object();
            for (const char *k : {"bookid", "id", "name", "avatar"})
                out[k] = valueOr(m, k);
            members.push_back(out);
        }
        data["list"] = members;
    }
    // An account type carries its picture inside the JSON text of its "type".
    if (ctrlAct == QLatin1String("asset/typelist") && data.contains("list") && data["list"].is_array())
        for (json &w : data["list"])
            if (w.is_object() && w.contains("type") && w["type"].is_string()) {
                const json type = json::parse(w["type"].get<std::string>(), nullptr, false);
                if (type.is_object())
                    w["type"] = withPictureAddresses(type).dump();
            }
    // These entries are bare strings without a key beside them, so the general step at the end
    // would pass them by; "cover" is given here as their kind.
    if (ctrlAct == QLatin1String("settings/headimages") && data.contains("list") && data["list"].is_array())
        for (json &cover : data["list"])
            if (cover.is_string())
                cover = pictureOf("cover", cover.get<std::string>()).toStdString();
    // Comes last so that it also reaches the pictures of the categories that the steps above put
    // into bills and budgets.
    return withPictureAddresses(std::move(data));
}

// Draws a picture from the name alone, so the same name gives the same picture. The beginning of
// the name picks the kind: "cover", "logo", or an icon for all others. pictureOf() puts that
// beginning there.
QByteArray FakeServer::drawPicture(const QString &name)
{
    // One hue per name, so that neighbouring icons and covers tell apart.
    const QColor colour = QColor::fromHsv(int(qHash(name) % 360), 150, 215);
    // Declared before the painter, so it outlives it: objects are destroyed in reverse order, and
    // a painter must not outlast its image.
    QImage img;
    QPainter p;
    if (name.startsWith(QLatin1String("cover"))) {
        // A landscape: sky in the name's colour, two hills.
        img = QImage(480, 270, QImage::Format_RGB32);
        p.begin(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, img.height());
        sky.setColorAt(0, colour.lighter(150));
        sky.setColorAt(1, colour);
        p.fillRect(img.rect(), sky);
        p.setPen(Qt::NoPen);
        p.setBrush(colour.darker(140));
        p.drawEllipse(QPointF(120, 300), 220, 110);
        p.setBrush(colour.darker(170));
        p.drawEllipse(QPointF(380, 320), 200, 120);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QPointF(390, 60), 28, 28);
    } else if (name.startsWith(QLatin1String("logo"))) {
        // A flag: three bands.
        img = QImage(120, 80, QImage::Format_RGB32);
        p.begin(&img);
        p.fillRect(QRect(0, 0, 120, 27), colour);
        p.fillRect(QRect(0, 27, 120, 26), Qt::white);
        p.fillRect(QRect(0, 53, 120, 27), colour.darker(150));
    } else {
        // An icon: one shape of the name's colour on a clear ground, so a tint keeps its outline.
        img = QImage(96, 96, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        p.begin(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        const QRectF box(14, 14, 68, 68);
        // The hue uses the hash modulo 360, so dividing by 360 first lets the shape vary on its
        // own. A hash of 725 gives hue 5, and 725 / 360 = 2 gives the diamond.
        switch (qHash(name) / 360 % 4) {
        case 0:
            p.drawEllipse(box);
            break;
        case 1:
            p.drawRoundedRect(box, 16, 16);
            break;
        case 2: {
            QPainterPath diamond;
            diamond.moveTo(48, 10);
            diamond.lineTo(86, 48);
            diamond.lineTo(48, 86);
            diamond.lineTo(10, 48);
            diamond.closeSubpath();
            p.drawPath(diamond);
            break;
        }
        default: {
            // Two ellipses in one path: with the path's default odd-even filling the inner one, 32
            // wide, stays clear and makes the hole.
            QPainterPath ring;
            ring.addEllipse(box);
            ring.addEllipse(box.adjusted(18, 18, -18, -18));
            p.drawPath(ring);
            break;
        }
        }
    }
    // Painting has to be finished before the image is saved.
    p.end();
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    img.save(&out, "PNG");
    return png;
}

// Turns a stored picture name into an address and puts the kind in front unless it is there
// already. "cate_spend_1" under "icon" becomes "icon_cate_spend_1", "CNY" under "logo" becomes
// "logo_CNY", and "cover1.png" under "cover" stays. An address made before contains "://" and is
// left alone, so a second pass changes nothing.
QString FakeServer::pictureOf(const std::string &key, const std::string &value) const
{
    const QString v = QString::fromStdString(value);
    // Addresses stay; "-" and "--" are the plain covers; "assets/..." is a picture of the program.
    if (v.isEmpty() || v == QLatin1String("-") || v == QLatin1String("--") || v.contains(QLatin1String("://"))
        || v.startsWith(QLatin1String("assets/")))
        return v;
    const QString kind = QString::fromStdString(key);
    return pictureAddress(v.startsWith(kind) ? v : kind + QLatin1Char('_') + v);
}

// Goes through lists and objects at any depth and changes text under "icon", "logo" and "cover".
// JSON that is kept inside a text value is not entered; the caller has to unpack it first.
json FakeServer::withPictureAddresses(json data) const
{
    if (data.is_array()) {
        for (json &item : data)
            item = withPictureAddresses(std::move(item));
        return data;
    }
    if (!data.is_object())
        return data;
    for (auto it = data.begin(); it != data.end(); ++it) {
        const std::string &key = it.key();
        if ((key == "icon" || key == "logo" || key == "cover") && it->is_string())
            *it = pictureOf(key, it->get<std::string>()).toStdString();
        else if (it->is_structured())
            *it = withPictureAddresses(std::move(*it));
    }
    return data;
}

// A user sees the bills that carry the user's own id and those of books whose member list has the
// user. A null predicate lets all of them through. The newest come first, and bills of the same
// time keep the order of the store.
json FakeServer::listBills(const QString &uid, std::function<bool(const json &)> pred) const
{
    json list = json::array();
    for (const auto &b : _bills) {
        // A stored bill may hold null where the program had no value: it reads as the program
        // reads it (no book: the default book).
        const bool mine = b.contains("userid") && b["userid"] == json(uid.toStdString());
        bool member = false;
        const std::string bookKey = std::to_string(intOf(b, "bookid", -1));
        if (_members.contains(bookKey))
            for (const auto &m : _members[bookKey])
                member = member || m.get<std::string>() == uid.toStdString();
        if ((mine || member) && (!pred || pred(b)))
            list.push_back(b);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const json &a, const json &b) { return intOf(a, "time", 0) > intOf(b, "time", 0); });
    return list;
}

// Stores the changed bills, then deletes, and reports what became of each id. With bill 8 known, a
// change list of 7 and 8 and a delete list of 9 give new_ids [7], update_ids [8] and del_ids [9].
// A bill that stands in both lists ends up deleted.
json FakeServer::applyBillChanges(const QString &uid, const QString &changeText, const json &delIds)
{
    QList<qint64> newIds, updateIds, deleted;
    if (!changeText.isEmpty()) {
        const json changes = parseJsonText(changeText);
        if (!changes.is_array())
            throw std::runtime_error("changelist is not an array");
        for (json b : changes) {
            if (!b.is_object() || !b.contains("id") || !b["id"].is_number_integer())
                throw std::runtime_error("bill without id");
            const qint64 id = b["id"].get<qint64>();
            const std::string k = std::to_string(id);
            // Only a bill without an owner gets the caller's id, so changing someone else's bill
            // in a shared book does not make it the caller's.
            if (b.value("userid", std::string()).empty())
                b["userid"] = uid.toStdString();
            b["status"] = 1;
            // Has to be asked before the bill is stored, after which each id would look known.
            if (_bills.contains(k))
                updateIds << id;
            else
                newIds << id;
            _bills[k] = b;
        }
    }
    if (delIds.is_array()) {
        for (const auto &d : delIds) {
            const qint64 id = d.get<qint64>();
            // A spend's refunds go with it, as the program removes them on its side.
            for (qint64 refund : refundsOf(id))
                _bills.erase(std::to_string(refund));
            // A refund leaves its spend's list of refunds.
            if (const auto stored = _bills.find(std::to_string(id)); stored != _bills.end())
                unlinkRefund(*stored);
            _bills.erase(std::to_string(id));
            // Reported even if no such bill was stored, so a deletion that is sent twice is
            // confirmed both times.
            deleted << id;
        }
    }
    json set = json::object();
    set["new_ids"] = idArray(newIds);
    set["update_ids"] = idArray(updateIds);
    set["del_ids"] = idArray(deleted);
    set["has_failed"] = false;
    json res = json::object();
    res["bill"] = set;
    return res;
}

// Each user's default categories lie under the same book id -1, so there the owner has to match as
// well. In any other book all members share the categories. Type -1 asks for both types.
json FakeServer::categoriesFor(const QString &uid, qint64 bookId, qint64 type) const
{
    json list = json::array();
    for (const auto &c : _categories) {
        if (FakeServer::intOf(c, "bookid", -1) != bookId)
            continue;
        if (bookId == -1 && c.value("userid", std::string()) != uid.toStdString())
            continue;
        if (type != -1 && FakeServer::intOf(c, "type", -1) != type)
            continue;
        list.push_back(c);
    }
    return list;
}

// Finds the answer to a signed request. The added handlers come first and the built-in actions
// after them, from the particular to the general, so a branch that tests only "ctrl" has to stay
// behind the ones with a full key. Errors are returned through ec and em or thrown.
json FakeServer::dispatch(const Request &r, qint64 &ec, QString &em)
{
    const QString key = r.ctrlAct();
    const QString uid = r.field(QStringLiteral("uid"));
    // Some requests name the user in "fr" instead of "uid"; "uid" wins when both are there.
    const QString actor = uid.isEmpty() ? r.field(QStringLiteral("fr")) : uid;

    if (!kOpenActions.contains(key) && !actor.isEmpty()) {
        if (!hasSession(actor, r.header(QStringLiteral("utoken")))) {
            // The message of this answer is itself JSON text with a code and a message inside.
            ec = 8888;
            em = QStringLiteral("{\"code\":40005,\"msg\":\"登录已失效，请重新登录\"}");
            return json::object();
        }
        // After the check, so only a token that was found valid can tie a session to a device.
        claimSession(actor, r);
    }
    // Asked in turn until one answers; an empty result passes the request on. A handler thus
    // replaces a built-in action, and of two handlers for one action the earlier one wins. The
    // login has been checked by then.
    for (const Handler &handler : _handlers) {
        if (auto answer = handler(r)) {
            ec = answer->ec;
            em = answer->em;
            return answer->data;
        }
    }
    // Each login makes a new token and a session for the asking device, without ending the
    // sessions of other devices.
    auto loginData = [&](const std::string &id) {
        json d = json::object();
        d["user"] = _users[id]["user"];
        const QString token = newToken();
        startSession(QString::fromStdString(id), r, token);
        d["token"] = token.toStdString();
        return d;
    };
    auto withList = [](const json &list) {
        json d = json::object();
        d["list"] = list;
        d["hasmore"] = 0;
        return d;
    };
    const std::string suid = actor.toStdString();

    // account
    if (key == QLatin1String("account/login")) {
        const std::string account = r.field(QStringLiteral("v")).toStdString();
        const std::string pwd = r.field(QStringLiteral("pwd")).toStdString();
        // The client sends the digest and not the password, so the stored digest is compared as it
        // is. An unknown account and a wrong password get the same answer.
        for (auto it = _users.begin(); it != _users.end(); ++it)
            if ((*it)["account"] == account && (*it)["pwd"] == pwd)
                return loginData(it.key());
        ec = 1001;
        em = QStringLiteral("账号或密码错误");
        return json::object();
    }
    if (key == QLatin1String("account/register")) {
        const json v = parseJsonText(r.field(QStringLiteral("v")));
        const std::string account = v.value("account", std::string());
        for (auto &u : _users)
            if (u["account"] == account) {
                ec = 1002;
                em = QStringLiteral("账号已存在");
                return json::object();
            }
        json user = json::object();
        const std::string id = std::to_string(nextId());
        user["id"] = id;
        user["name"] = v.value("name", std::string());
        user["avatar"] = v.value("avatar", std::string());
        // An account with an "@" is taken as an e-mail address and any other as a phone number;
        // the field that does not apply stays empty, and "platform" is 6 or 2 to match.
        user["phone"] = account.find('@') == std::string::npos ? account : "";
        user["email"] = account.find('@') == std::string::npos ? "" : account;
        user["headerimg"] = "";
        user["time"] = FakeServer::nowSec();
        user["platform"] = account.find('@') == std::string::npos ? 2 : 6;
        user["weixinid"] = "";
        addUser(user, QString::fromStdString(account), QString());
        // Registering brings a finished digest, so the one addUser() made from the empty password
        // is replaced. Hashing it there would digest it twice, and no login would match.
        _users[id]["pwd"] = v.value("pwd", std::string());
        return loginData(id);
    }
    if (key == QLatin1String("account/refreshtoken")) {
        const QString token = renewSession(actor, r.header(QStringLiteral("utoken")));
        if (token.isEmpty()) {
            ec = 1003;
            em = QStringLiteral("用户不存在");
            return json::object();
        }
        json d = json::object();
        d["v"] = token.toStdString();
        return d;
    }
    if (key == QLatin1String("account/getverifycode")) {
        json d = json::object();
        d["v"] = "sent";
        return d;
    }
    if (key == QLatin1String("account/loginrecords2"))
        return withList(loginRecords(actor, r.header(QStringLiteral("utoken"))));
    if (key == QLatin1String("account/removelogin")) {
        // A login that is gone already stays gone.
        endLoginRecord(actor, toInt(r.field(QStringLiteral("did"))), r.field(QStringLiteral("v")));
        return json::object();
    }
    if (key == QLatin1String("account/logout")) {
        endSession(actor, r.header(QStringLiteral("utoken")));
        return json::object();
    }
    // The remaining account actions answer with the stored user. Since it tests "ctrl" alone, this
    // branch has to follow the account actions above.
    if (r.ctrl == QLatin1String("account")) {
        if (_users.contains(suid)) {
            json d = json::object();
            d["user"] = _users[suid]["user"];
            return d;
        }
        return json::object();
    }
    // user
    if (key == QLatin1String("user/update")) {
        const json v = parseJsonText(r.field(QStringLiteral("v")));
        // Merged key by key: what the request does not name keeps its value.
        if (_users.contains(suid) && v.is_object())
            for (auto it = v.begin(); it != v.end(); ++it)
                _users[suid]["user"][it.key()] = it.value();
        return json::object();
    }
    if (key == QLatin1String("user/updateconfig")) {
        const json v = parseJsonText(r.field(QStringLiteral("v")));
        if (v.is_object())
            for (auto it = v.begin(); it != v.end(); ++it)
                userConfigs(actor)[it.key()] = it.value();
        return json::object();
    }
    // client
    if (key == QLatin1String("client/init")) {
        json d = json::object();
        // A client that sends no version is read as -1, which differs from the stored version, so
        // it gets the full settings. One that is up to date gets none.
        if (toInt(r.field(QStringLiteral("v")), -1) != FakeServer::intOf(_configs, "version", 0)) {
            d["configs"] = _configs;
            // Book covers are this server's pictures (uploaded ones included).
            if (!_configs.contains("pub_image_host"))
                d["configs"]["pub_image_host"] = pictureHost().toStdString();
        }
        if (_users.contains(suid)) {
            d["userinfo"] = _users[suid]["user"];
            d["userconfigs"] = userConfigs(actor);
        }
        return d;
    }
    // bill
    if (key == QLatin1String("bill/syncall")) {
        // Here "changelist" is JSON text inside the JSON of "v" and is parsed a second time by
        // applyBillChanges(), while "dellist" is a plain array.
        const json v = parseJsonText(r.field(QStringLiteral("v")));
        const json bills = v.value("bills", json::object());
        const QString changes = bills.contains("changelist")
            ? QString::fromStdString(bills["changelist"].get<std::string>())
            : QString();
        json d = json::object();
        d["sync_result"] = applyBillChanges(actor, changes, bills.value("dellist", json::array()));
        return d;
    }
    if (key == QLatin1String("bill/list")) {
        json dels = json::array();
        const QString delText = r.field(QStringLiteral("dellist"));
        if (!delText.isEmpty())
            dels = parseJsonText(delText);
        json d = json::object();
        // The changes are applied before the list is made, so the answer already holds the bills
        // that came with the request and lacks the deleted ones.
        d["sync_result"] = applyBillChanges(actor, r.field(QStringLiteral("changelist")), dels);
        const qint64 bookId = toInt(r.field(QStringLiteral("bookid")), -1);
        const int year = int(toInt(r.field(QStringLiteral("year"))));
        const int month = int(toInt(r.field(QStringLiteral("month"))));
        // Without a year and a month all times count. With both it is the calendar month in local
        // time, ending one second before the next month begins.
        qint64 from = 0, to = std::numeric_limits<qint64>::max();
        if (year > 0 && month > 0) {
            from = QDateTime(QDate(year, month, 1), QTime(0, 0)).toSecsSinceEpoch();
            to = QDateTime(QDate(year, month, 1).addMonths(1), QTime(0, 0)).toSecsSinceEpoch() - 1;
        }
        d["year"] = year;
        d["month"] = month;
        d["list"] = listBills(actor, [&](const json &b) {
            const qint64 t = intOf(b, "time", 0);
            return intOf(b, "bookid", -1) == bookId && t >= from && t <= to;
        });
        if (r.field(QStringLiteral("withbudget")) == QLatin1String("true")) {
            // Compared as text with the budget's "typeinfo", so March 2024 has to be written
            // "2024,3", without a leading zero.
            const std::string period = std::to_string(year) + "," + std::to_string(month);
            json budgets = json::array();
            for (const auto &b : _budgets)
                if (FakeServer::intOf(b, "bookid", -1) == bookId && FakeServer::intOf(b, "type", 0) == 1
                    && b.value("typeinfo", std::string()) == period)
                    budgets.push_back(b);
            // Uses the list made above, which is already narrowed to the book and the month, so
            // the usage covers just this period.
            d["budgets"] = withBudgetUsage(budgets, d["list"]);
        }
        return d;
    }
    if (key == QLatin1String("bill/baoxiaov3")) {
        // The keys of "v" are bill ids as text; they go back as numbers. The stored bills are not
        // changed here.
        const json v = parseJsonText(r.field(QStringLiteral("v")));
        json ids = json::array();
        for (auto it = v.begin(); it != v.end(); ++it)
            ids.push_back(std::stoll(it.key()));
        return withList(ids);
    }
    if (key == QLatin1String("bill/unbaoxiao"))
        return withList(parseJsonText(r.field(QStringLiteral("v"))));
    if (key == QLatin1String("bill/refund2")) {
        json list = json::array();
        const std::string src = r.field(QStringLiteral("did")).toStdString();
        if (_bills.contains(src))
            list.push_back(_bills[src]);
        return withList(list);
    }
    // The lists behind a figure, a filter or an export: the user's bills narrowed as asked.
    const auto fltsOf = [&]() {
        // An absent filter becomes an empty object, so the code that reads filters can look up
        // keys without a check. An empty object filters nothing.
        const json f = parseJsonText(r.field(QStringLiteral("flts")));
        return f.is_object() ? f : json::object();
    };
    const QString range = r.field(QStringLiteral("range"));
    if (key == QLatin1String("bill/listbycate") || key == QLatin1String("bill/listbyparentcate")) {
        const qint64 cate = toInt(r.field(QStringLiteral("cateid")), 0);
        std::set<qint64> cates{cate};
        // For a parent the bills of its children count too: asking for 5 with children 12 and 13
        // takes bills of 5, 12 and 13. The plain action takes the one category alone.
        if (r.act == QLatin1String("listbyparentcate"))
            for (const auto &c : _categories)
                if (FakeServer::intOf(c, "parentid", -1) == cate)
                    cates.insert(FakeServer::intOf(c, "id", 0));
        json list = json::array();
        for (const json &b : filteredBills(actor, fltsOf(), range))
            if (cates.count(intOf(b, "cateid", 0)))
                list.push_back(b);
        return withList(list);
    }
    if (key == QLatin1String("bill/listbymember")) {
        json f = fltsOf();
        // Replaces any members the filter names, so the answer is about this one person.
        f["members"] = r.field(QStringLiteral("memberid")).toStdString();
        return withList(filteredBills(actor, f, range));
    }
    if (key == QLatin1String("bill/listbydayv2") || key == QLatin1String("bill/listbytype"))
        return withList(filteredBills(actor, fltsOf(), range));
    if (key == QLatin1String("bill/listbyfee")) {
        // coupon 0: the bills that carry a fee; 1: those that carry a coupon.
        const bool coupons = r.field(QStringLiteral("coupon")) == QLatin1String("1");
        json list = json::array();
        for (const json &b : filteredBills(actor, fltsOf(), range)) {
            const std::optional<Bill> bill = Bill::fromJson(b);
            // One number carries both: above zero it is a fee, below zero a coupon. A bill without
            // it reads as 0 and belongs to neither list.
            const double fee = bill && bill->extra ? bill->extra->transfee.value_or(0.0) : 0.0;
            if (coupons ? fee < 0 : fee > 0)
                list.push_back(b);
        }
        return withList(list);
    }
    if (key == QLatin1String("export/fetchlist")) {
        json f = fltsOf();
        f["books"] = r.field(QStringLiteral("bookid")).toStdString();
        const json all = filteredBills(actor, f, QString());
        const qint64 page = toInt(r.field(QStringLiteral("page")), 0);
        const qint64 size = 100;
        json list = json::array();
        // Pages start at 0 and hold 100 bills. With 250 bills, pages 0 and 1 are full and say that
        // more follows; page 2 has 50 and says that none does. A page past the end is empty.
        for (qint64 i = page * size; i < qint64(all.size()) && i < (page + 1) * size; ++i)
            list.push_back(all[size_t(i)]);
        json d = withList(list);
        d["hasmore"] = (page + 1) * size < qint64(all.size()) ? 1 : 0;
        return d;
    }
    // Any other bill action gets all bills the user may see, so it has to stay behind the
    // particular ones.
    if (r.ctrl == QLatin1String("bill"))
        return withList(listBills(actor, nullptr));
    // book
    if (key == QLatin1String("book/list")) {
        // -1 asks for all books, 1 for the visible and 0 for the hidden ones.
        const qint64 t = toInt(r.field(QStringLiteral("t")), -1);
        json list = json::array();
        // Every account's default book first; it is never hidden.
        if (t == -1 || t == 1)
            list.push_back(defaultBook(suid));
        for (const auto &b : _books) {
            const std::string k = std::to_string(b["bookid"].get<qint64>());
            bool member = false;
            if (_members.contains(k))
                for (const auto &m : _members[k])
                    member = member || m == suid;
            if ((b["userid"] == suid || member) && (t == -1 || FakeServer::intOf(b, "visible", 1) == t))
                list.push_back(b);
        }
        return withList(list);
    }
    // Returns a pointer into the store, to be used before a book is added or removed. The default
    // book is not stored, so -1 gives null.
    auto findBook = [&](qint64 id) -> json * {
        for (auto &b : _books)
            if (b["bookid"].get<qint64>() == id)
                return &b;
        return nullptr;
    };
    auto vBook = [](const json &b) {
        json d = json::object();
        d["v"] = b;
        return d;
    };
    if (key == QLatin1String("book/submit")) {
        const json v = parseJsonText(r.field(QStringLiteral("v")));
        // A known book id means an edit; a missing or unknown one makes a new book with an id of
        // the server's own.
        json *existing = v.contains("bookid") ? findBook(v["bookid"].get<qint64>()) : nullptr;
        if (existing) {
            for (auto it = v.begin(); it != v.end(); ++it) {
                // The month-start day is part of the book's configuration.
                if (it.key() == "range") {
                    if (!existing->contains("config") || !(*existing)["config"].is_object())
                        (*existing)["config"] = json::object();
                    (*existing)["config"]["range"] = it.value();
                } else {
                    (*existing)[it.key()] = it.value();
                }
            }
            return vBook(*existing);
        }
        json b = json::object();
        b["bookid"] = nextId();
        b["userid"] = suid;
        b["name"] = v.value("name", std::string());
        b["cover"] = v.value("cover", std::string("--"));
        b["createtime"] = FakeServer::nowSec();
        b["sort"] = 0;
        b["type"] = FakeServer::intOf(v, "type", 1);
        b["visible"] = 1;
        b["membercount"] = 1;
        if (v.contains("range"))
            b["config"] = json::object({{"range", v["range"]}});
        _books.push_back(b);
        // A new book needs its record, a member list with its owner and its own categories.
        // Without the categories the category list of the book would come back empty.
        _members[std::to_string(b["bookid"].get<qint64>())] = json::array({suid});
        seedCategories(actor, b["bookid"].get<qint64>());
        return vBook(b);
    }
    if (key == QLatin1String("book/copy")) {
        // The default book (-1) is listed too, so it can be copied: the copy takes its owner's
        // categories of it.
        const qint64 from = toInt(r.field(QStringLiteral("v")));
        const json *src = from == -1 ? nullptr : findBook(from);
        if (from != -1 && !src) {
            ec = 1004;
            em = QStringLiteral("账本不存在");
            return json::object();
        }
        // A copy, so the source book is left as it is while the id, owner and time are replaced.
        json b = src ? *src : defaultBook(suid);
        const qint64 id = nextId();
        b["bookid"] = id;
        b["userid"] = suid;
        b["createtime"] = FakeServer::nowSec();
        // The copy takes the book's categories (children under their copied parents) and members.
        std::map<qint64, qint64> newIds;
        // Gathered apart because adding to _categories inside the loop over it would invalidate
        // the loop. The second pass also needs the finished id map, since a child may stand before
        // its parent: if 5 was copied as 105, a child under 5 gets parent 105.
        json copies = json::array();
        for (const auto &c : _categories)
            if (FakeServer::intOf(c, "bookid", -1) == from && (from != -1 || c.value("userid", std::string()) == suid)) {
                json n = c;
                newIds[FakeServer::intOf(c, "id", 0)] = nextId();
                n["id"] = newIds[FakeServer::intOf(c, "id", 0)];
                n["bookid"] = id;
                copies.push_back(n);
            }
        for (auto &n : copies) {
            const qint64 parent = FakeServer::intOf(n, "parentid", -1);
            if (parent > 0 && newIds.count(parent))
                n["parentid"] = newIds[parent];
            _categories.push_back(n);
        }
        json members = _members.value(std::to_string(from), json::array());
        // The one who copies has to be a member, or the new book would not be shared with them
        // like the others. For the default book the list starts empty and ends up with that user
        // alone.
        if (std::find(members.begin(), members.end(), json(suid)) == members.end())
            members.push_back(suid);
        _members[std::to_string(id)] = members;
        b["membercount"] = members.size();
        _books.push_back(b);
        return vBook(b);
    }
    if (key == QLatin1String("book/delete")) {
        const qint64 id = toInt(r.field(QStringLiteral("bookid")));
        for (auto it = _books.begin(); it != _books.end(); ++it)
            if ((*it)["bookid"].get<qint64>() == id) {
                _books.erase(it);
                break;
            }
        return json::object();
    }
    if (key == QLatin1String("book/visible")) {
        // Each call flips the value. A book without the key counts as visible and is hidden by the
        // first call.
        if (json *b = findBook(toInt(r.field(QStringLiteral("bookid")))))
            (*b)["visible"] = FakeServer::intOf(*b, "visible", 1) == 1 ? 0 : 1;
        return json::object();
    }
    if (key == QLatin1String("book/members")) {
        json list = json::array();
        const std::string k = r.field(QStringLiteral("bookid")).toStdString();
        // The default book is its owner's alone, as the book list says.
        if (k == "-1")
            list.push_back(wireMember(suid, -1));
        else if (_members.contains(k))
            for (const auto &m : _members[k]) {
                list.push_back(wireMember(m.get<std::string>(), toInt(r.field(QStringLiteral("bookid")))));
            }
        return withList(list);
    }
    if (key == QLatin1String("book/invitecode")) {
        json d = json::object();
        // The code is made from the book id, so it can be read back without being stored:
        // "INV2001" leads to book 2001.
        d["v"] = "INV" + r.field(QStringLiteral("bookid")).toStdString();
        return d;
    }
    if (key == QLatin1String("book/infobycode") || key == QLatin1String("book/addbycode")) {
        const QString code = r.field(QStringLiteral("v"));
        // Three characters are cut off and the rest has to be a number. Otherwise the id is 0, no
        // book is found and the code is refused.
        json *b = code.startsWith(QLatin1String("INV")) ? findBook(toInt(code.mid(3))) : nullptr;
        if (!b) {
            ec = 1005;
            em = QStringLiteral("邀请码无效");
            return json::object();
        }
        // Both actions return the book, but only "addbycode" makes the user a member.
        if (r.act == QLatin1String("addbycode"))
            _members[std::to_string((*b)["bookid"].get<qint64>())].push_back(suid);
        return vBook(*b);
    }
    if (key == QLatin1String("book/typeList")) {
        json list = json::array();
        const char *names[] = {"日常账本", "旅行账本", "结婚账本", "装修账本"};
        for (int i = 0; i < 4; ++i)
            list.push_back(json::object({{"type", i + 1}, {"name", names[i]}, {"desc", ""}}));
        return withList(list);
    }
    if (key == QLatin1String("settings/headimages"))
        return withList(json::array({"cover1.png", "cover2.png"}));
    // category
    if (key == QLatin1String("category/listv2"))
        return withList(categoriesFor(actor, toInt(r.field(QStringLiteral("bookid")), -1),
                                      r.hasField(QStringLiteral("t")) ? toInt(r.field(QStringLiteral("t"))) : -1));
    if (key == QLatin1String("category/submitv2")) {
        // A missing "did" reads as 0 and makes a new category. So does an id that is not found,
        // because the loop then ends without returning.
        const qint64 did = toInt(r.field(QStringLiteral("did")));
        for (auto &c : _categories)
            if (did > 0 && c["id"].get<qint64>() == did) {
                // An edit without a parent id makes the category a parent.
                const qint64 parent = toInt(r.field(QStringLiteral("parentid")), -1);
                c["parentid"] = parent > 0 ? parent : -1;
                c["level"] = parent > 0 ? 2 : 1;
                c["name"] = r.field(QStringLiteral("v")).toStdString();
                c["icon"] = r.field(QStringLiteral("icon")).toStdString();
                return c;
            }
        json c = json::object();
        c["id"] = nextId();
        c["name"] = r.field(QStringLiteral("v")).toStdString();
        c["type"] = toInt(r.field(QStringLiteral("t")));
        // Puts a new category behind the seeded ones, whose sort goes up to 8.
        c["sort"] = 99;
        c["icon"] = r.field(QStringLiteral("icon")).toStdString();
        c["userid"] = suid;
        const qint64 parent = toInt(r.field(QStringLiteral("parentid")), -1);
        c["parentid"] = parent > 0 ? parent : -1;
        c["editable"] = 1;
        c["level"] = parent > 0 ? 2 : 1;
        c["bookid"] = toInt(r.field(QStringLiteral("bookid")), -1);
        _categories.push_back(c);
        return c;
    }
    if (key == QLatin1String("category/deletecheck")) {
        const qint64 did = toInt(r.field(QStringLiteral("did")));
        qint64 n = 0;
        // Counts the bills booked directly on this category; those of its children are not
        // included.
        for (const auto &b : _bills)
            n += FakeServer::intOf(b, "cateid", 0) == did ? 1 : 0;
        json d = json::object();
        d["v"] = n;
        return d;
    }
    if (key == QLatin1String("category/delete")) {
        const qint64 did = toInt(r.field(QStringLiteral("did")));
        for (auto it = _categories.begin(); it != _categories.end(); ++it)
            if ((*it)["id"].get<qint64>() == did) {
                _categories.erase(it);
                break;
            }
        return json::object();
    }
    if (key == QLatin1String("category/movesubcate") || key == QLatin1String("category/changelevel")) {
        const qint64 did = toInt(r.field(QStringLiteral("did")));
        const qint64 parent = toInt(r.field(QStringLiteral("parentid")), -1);
        for (auto &c : _categories)
            if (c["id"].get<qint64>() == did) {
                // The level is set together with the parent so that the two agree: a parent id
                // above 0 gives level 2, and a missing, zero or negative one makes it a top
                // category.
                c["parentid"] = parent > 0 ? parent : -1;
                c["level"] = parent > 0 ? 2 : 1;
                return c;
            }
        return json::object();
    }
    if (key == QLatin1String("category/iconlist"))
        return withList(json::array({json::object({{"group", "餐饮"}, {"icon", "cate_spend_1"}}),
                                     json::object({{"name", "早餐"}, {"icon", "cate_spend_1"}})}));
    if (key == QLatin1String("category/submitmultiple"))
        return withList(json::array());
    // budget
    if (r.ctrl == QLatin1String("budget")) {
        json d = json::object();
        d["list"] = json::array();
        d["bills"] = json::array();
        return d;
    }
    // asset
    if (key == QLatin1String("asset/list") || key == QLatin1String("asset/listloan")) {
        json list = json::array();
        for (const auto &a : _assets)
            if (a.value("userid", std::string()) == suid)
                list.push_back(a);
        return withList(list);
    }
    if (key == QLatin1String("asset/submit")) {
        json a = parseJsonText(r.field(QStringLiteral("v")));
        if (!a.is_object())
            throw std::runtime_error("asset is not an object");
        // An id that is missing, not a whole number or not above 0 is replaced by a new one, so a
        // program's placeholder id does not get into the store.
        if (!a.contains("id") || !a["id"].is_number_integer() || a["id"].get<qint64>() <= 0)
            a["id"] = nextId();
        a["userid"] = suid;
        _assets.push_back(a);
        json d = json::object();
        d["asset"] = a;
        return d;
    }
    if (key == QLatin1String("asset/banklist") || key == QLatin1String("asset/typelist"))
        return withList(json::array());
    // cards
    if (key == QLatin1String("usercard/mycards"))
        return withList(_cards);
    if (key == QLatin1String("usercard/submit")) {
        json c = parseJsonText(r.field(QStringLiteral("v")));
        if (!c.is_object())
            throw std::runtime_error("card is not an object");
        if (!c.contains("id"))
            c["id"] = nextId();
        _cards.push_back(c);
        return c;
    }
    if (key == QLatin1String("usercard/delete"))
        return json::object({{"id", toInt(r.field(QStringLiteral("did")))}});
    // currency, statistics, upload token
    if (key == QLatin1String("currency/listv2")) {
        // Every key of the currency record; nobody has chosen a currency on the server's side.
        json list = json::array();
        // The symbol also serves as the logo's name: wireReply() turns "CNY" into the address of
        // the picture "logo_CNY", which drawPicture() draws as a flag.
        const struct {
            const char *symbol, *name, *sign;
            double price;
        } currencies[] = {{"CNY", "人民币", "¥", 1.0}, {"USD", "美元", "$", 7.1}};
        for (const auto &c : currencies)
            list.push_back(json::object({{"symbol", c.symbol}, {"name", c.name}, {"sign", c.sign}, {"iscommon", 0},
                                         {"type", 1}, {"baseprice", c.price}, {"pricetime", qint64(1700000000)},
                                         {"logo", c.symbol}}));
        return withList(list);
    }
    if (key == QLatin1String("stat/full2")) {
        const json f = fltsOf();
        json bills = filteredBills(actor, f, range);
        // statistics() reads the parent from the attached category, so it has to be there first.
        // Without it a bill in a sub-category would form a top row of its own. These are copies;
        // the stored bills stay as they are.
        for (json &b : bills)
            if (!b.contains("category") || !b["category"].is_object())
                for (const auto &c : _categories)
                    if (FakeServer::intOf(c, "id", 0) == intOf(b, "cateid", -1))
                        b["category"] = c;
        json s = statistics(bills, f, range);
        // The stored name of a user wins over one that came with a bill; members who are not
        // stored users keep what statistics() found.
        for (json &m : s["memberdata"]) {
            const std::string id = m.value("userid", std::string());
            if (_users.contains(id))
                m["name"] = _users[id]["user"].value("name", std::string());
        }
        return s;
    }
    if (key == QLatin1String("common/uploadtoken"))
        return json::object({{"v", "fake-upload-token"}});
    // plans, repeating bills, imports
    if (key == QLatin1String("installment/list") || key == QLatin1String("repeat_task/list"))
        return withList(json::array());
    // Sends the plan back as it came; nothing is stored here and no bills are made. The repeating
    // tasks below are answered in the same way.
    if (key == QLatin1String("installment/submit")) {
        json d = json::object();
        d["install"] = parseJsonText(r.field(QStringLiteral("v")));
        d["bills"] = json::array();
        return d;
    }
    if (key == QLatin1String("repeat_task/submit") || key == QLatin1String("repeat_task/toggle")) {
        json d = json::object();
        d["task"] = r.act == QLatin1String("submit") ? parseJsonText(r.field(QStringLiteral("v")))
                                                     : json::object({{"id", toInt(r.field(QStringLiteral("did")))}});
        d["bills"] = json::array();
        return d;
    }
    if (key == QLatin1String("import/submitfile")) {
        json d = json::object();
        d["pack"] = json::object({{"id", nextId()}, {"name", r.field(QStringLiteral("filename")).toStdString()}});
        return d;
    }
    if (key == QLatin1String("import/confirmresult"))
        return json::object({{"cates", json::array()}});
    if (key == QLatin1String("import/packs") || key == QLatin1String("import/platforms"))
        return withList(json::array());
    // Everything else that changes state: accepted.
    return json::object();
}
