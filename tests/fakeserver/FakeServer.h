#pragma once
#include "core/network/FormCodec.h"

#include <QHash>
#include <QSet>
#include <QHttpServer>
#include <QObject>
#include <QString>
#include <functional>
#include <list>
#include <optional>
#include <vector>
#include <nlohmann/json.hpp>

// A protocol fake of the bookkeeping server on 127.0.0.1. It checks the headers and the request
// signature of every request, decodes the form, keeps its data in memory and answers in the
// reply envelope {"ec", "em", "data"}.
class FakeServer : public QObject {
public:
    using json = nlohmann::ordered_json;

    struct Request {
        QString ctrl;
        QString act;
        QString contentType;
        TextPairs headers; // as received (names as sent)
        TextPairs fields;  // the decoded form, in order
        QByteArray body;
        QString header(const QString &name) const; // case-insensitive
        QString field(const QString &name) const;  // first value
        bool hasField(const QString &name) const;
        QStringList fieldNames() const;
        // "ctrl/act", the name handlers pick their actions by.
        QString ctrlAct() const { return ctrl + QLatin1Char('/') + act; }
        // The "data" of the answer given (null until answered, and for canned answers).
        nlohmann::ordered_json reply;
    };

    // A canned answer for one "ctrl/act" (or "apihost.txt"), replacing the normal handling.
    struct CannedReply {
        int status = 200;
        QByteArray body;
        bool hang = false; // never answer (time-out tests)
        bool once = true;
    };

    explicit FakeServer(QObject *parent = nullptr);
    ~FakeServer() override;

    // Listens on 127.0.0.1 (port 0: a free port). Returns false when it cannot.
    bool start(quint16 port = 0);
    quint16 port() const { return _port; }
    QString baseUrl() const; // "http://127.0.0.1:<port>/"

    // Everything received, in order (host-file reads included, with ctrl "apihost.txt").
    const QList<Request> &requests() const { return _requests; }
    QList<Request> requestsTo(const QString &ctrl, const QString &act) const;
    void clearRequests() { _requests.clear(); }

    void setCannedReply(const QString &ctrlAct, const CannedReply &reply);
    // The next answer of one "ctrl/act" is made when it is asked, from what the server holds
    // then, and kept back until releaseHeld() sends every answer kept, in the order asked.
    void holdNext(const QString &ctrlAct) { _holdNext.insert(ctrlAct); }
    qsizetype heldCount() const { return qsizetype(_held.size()); }
    void releaseHeld();
    void clearCannedReplies() { _canned.clear(); }
    // The text served at hostFileUrl(), the published host file's stand-in.
    void setHostFile(int status, const QByteArray &body);
    QString hostFileUrl() const { return baseUrl() + QStringLiteral("apihost.txt"); }
    // Called for every request before it is answered (tests change local data mid-request).
    void setOnRequest(std::function<void(const Request &)> hook) { _onRequest = std::move(hook); }

    // Handlers of other areas answer after the signature and token checks, before the built-in
    // actions; the first one that answers wins.
    struct Handled {
        qint64 ec = 200;
        QString em;
        nlohmann::ordered_json data = nlohmann::ordered_json::object();

        // The usual answers of a handler: data, an error, or one complete page of a list.
        static std::optional<Handled> ok(const nlohmann::ordered_json &data)
        {
            Handled h;
            h.data = data;
            return h;
        }
        static std::optional<Handled> failure(qint64 ec, const QString &em)
        {
            Handled h;
            h.ec = ec;
            h.em = em;
            return h;
        }
        static std::optional<Handled> list(const nlohmann::ordered_json &items, bool more = false)
        {
            Handled h;
            h.data["list"] = items;
            h.data["hasmore"] = more ? 1 : 0;
            return h;
        }
        // A failure a test queued for the next answer: given once, then forgotten.
        static std::optional<Handled> takeFailure(std::optional<qint64> &failNext, const QString &em)
        {
            if (!failNext)
                return std::nullopt;
            const qint64 ec = *failNext;
            failNext.reset();
            return failure(ec, em);
        }
        // The same, queued per action.
        template<typename Map>
        static std::optional<Handled> takeFailure(Map &failNext, const typename Map::key_type &action,
                                                  const QString &em)
        {
            auto it = failNext.find(action);
            if (it == failNext.end())
                return std::nullopt;
            const qint64 ec = it->second;
            failNext.erase(it);
            return failure(ec, em);
        }
    };
    using Handler = std::function<std::optional<Handled>(const Request &)>;
    void addHandler(Handler handler) { _handlers.push_back(std::move(handler)); }
    // Endpoints outside the "ctrl/act" form (registered by other areas' handler headers).
    QHttpServer &http() { return _server; }

    // In-memory data.
    // A demo account (phone "13800000000", password "123456") with default categories and a book.
    void seedDemo();
    // Adds a user and returns its token.
    QString addUser(const json &user, const QString &account, const QString &password);
    // The token of the user's latest session ("" none).
    QString tokenOf(const QString &uid) const;
    // Ends every session of the user; a token that is not empty becomes the one session left.
    void setToken(const QString &uid, const QString &token);
    // A user has a session per device, each with its own token: a login on one device ends only
    // that device's earlier session. A session made without a device (addUser, setToken) belongs
    // to the first device that uses it.
    void startSession(const QString &uid, const Request &r, const QString &token);
    bool hasSession(const QString &uid, const QString &token) const;
    void endSession(const QString &uid, const QString &token);
    // The new token of the session that asked (refreshing its token); "" when it has none.
    QString renewSession(const QString &uid, const QString &token);
    // The login devices of the account page: one record per session, the asking one current.
    json loginRecords(const QString &uid, const QString &token) const;
    // Ends the session of one login record (when there is one).
    void endLoginRecord(const QString &uid, qint64 id, const QString &deviceId);
    const json &users() const { return _users; } // uid -> {"user", "account", "pwd", "token", "sessions"}
    // The one stored copy of a user (what login, client/init and the account pages answer);
    // nullptr when there is none.
    json *userRecord(const QString &uid);
    // The password digest (as the client sends it) that signs the user in.
    void setPasswordDigest(const QString &uid, const QString &digest);
    QString passwordDigestOf(const QString &uid) const;
    void removeUser(const QString &uid);
    json &bills() { return _bills; } // id text -> bill object
    json &books() { return _books; }
    json &categories() { return _categories; }
    json &members() { return _members; } // book id text -> [member uid]
    json &configs() { return _configs; }
    // Budget objects (the record's JSON form); the month list answers those of its book and
    // month (type 1, typeinfo "year,month").
    json &budgets() { return _budgets; }
    json &userConfigs(const QString &uid);

    // The bills a user sees (their own and those of books they are a member of) that pass the
    // "flts" of a request: date ("month" in the month-start of "range", "year", "date"), "books",
    // "members", "type"/"types", "moneyrange" and "assets"; newest first.
    json filteredBills(const QString &uid, const json &flts, const QString &range) const;
    // A budget list with "used", "count" and "totalCateUsed" counted from the period's bills.
    json withBudgetUsage(json budgets, const json &bills) const;
    // The category a bill counts under in budgets and finds in searches: its own, a child its parent.
    qint64 budgetCategoryOf(const json &bill) const;
    // The statistics answer ("stat/full2") of a list of bills.
    json statistics(const json &bills, const json &flts, const QString &range) const;

    // The records as the server sends them: every key of the record in its order, null where a
    // stored record has none. A bill carries its category (the stored one of its "cateid", else
    // the one it was sent with) and, when asked (the export), its recorder's name and the names of
    // its accounts; a book its members; a budget its category.
    static json wireCategory(const json &c);
    json wireBill(const json &stored, bool forExport = false) const;
    json wireBook(const json &stored) const;
    json wireBudget(const json &stored) const;
    json categoryOf(const json &stored) const;
    // The local default book (id -1) every account has, as the book list names it first.
    json defaultBook(const std::string &uid);
    // The refunds (type 20) that point back at a bill; they go when it goes.
    QList<qint64> refundsOf(qint64 billId) const;
    // Takes a refund off the list of refunds ("rfds") of the bill it refunds.
    void unlinkRefund(const json &refund);

    // Accounts by id, for the names the answers carry: the server's own unless an area keeps them.
    using AccountLookup = std::function<const json *(qint64 id)>;
    void setAccountLookup(AccountLookup lookup) { _accountLookup = std::move(lookup); }
    const json *account(qint64 id) const;

    // Pictures: every picture the answers name is one of this server's addresses. A bare name of a
    // cover, logo or icon (what the stores keep) answers as pictureAddress(name), where the server
    // draws a simple picture for it, or sends the bytes the picture store holds under that name
    // (an uploaded cover, asked with a style suffix after "!").
    QString pictureHost() const { return baseUrl() + QStringLiteral("pictures/"); }
    QString pictureAddress(const QString &name) const { return pictureHost() + name; }
    using PictureStore = std::function<std::optional<QByteArray>(const QString &key)>;
    void setPictureStore(PictureStore store) { _pictureStore = std::move(store); }
    // A PNG for a name: a cover, a currency logo or an icon, each kind drawn in a colour of its own.
    static QByteArray drawPicture(const QString &name);
    // The answer with every bare picture name under "icon", "logo" and "cover" made an address.
    json withPictureAddresses(json data) const;
    json wireMember(const std::string &uid, qint64 bookId) const;
    // Every answer that carries bills or books carries them in that form.
    json wireReply(const QString &ctrlAct, json data) const;

    // What the server holds can outlive it: each part (the server's own, and those of the areas'
    // handlers) is named with the functions that write it out and take it back.
    using StateSave = std::function<json()>;
    using StateLoad = std::function<void(const json &)>;
    void keepState(const std::string &name, StateSave save, StateLoad load);
    // Reads the file when there is one (false, with the reason, when it cannot be used; it is then
    // left as it is) and from then on writes every change to it: whole, atomically, readable by
    // the owner only. Without a file the server keeps everything in memory.
    bool useStateFile(const QString &path, QString *error = nullptr);
    // Writes the state when it changed. Done after every answer; handlers that change data
    // outside an answer (uploads) call it themselves.
    void saveState();

    // A number of a stored record that the program may have sent null or left out (a bill's
    // "cateid", an extra's "baoxiaoed") reads as `fallback`, as the program reads it.
    static qint64 intOf(const json &record, const char *key, qint64 fallback = 0);
    static double moneyOf(const json &record, const char *key, double fallback = 0.0);
    // A bill's extra data as an object, whether it was sent as an object, as its JSON text or not at all.
    static json extraOf(const json &bill);

    // The server's clock, the program's wall clock: what it makes is stamped with it, as a real
    // server stamps with the time it makes a record.
    static qint64 nowSec();

    static constexpr const char *kDemoUid = "10001";
    static constexpr const char *kDemoPhone = "13800000000";
    static constexpr const char *kDemoPassword = "123456";

private:
    void handle(const QString &ctrl, const QString &act, const QHttpServerRequest &req,
                QHttpServerResponder &&responder);
    QString checkSignature(const Request &r) const;
    json dispatch(const Request &r, qint64 &ec, QString &em);
    json ok(const json &data = json::object());
    QString newToken();
    qint64 nextId() { return ++_idCounter; }
    json userFromRequest(const Request &r) const;
    json sessionsOf(const std::string &uid) const;
    void keepSessions(const std::string &uid, json sessions);
    // The session of a token claims the asking device when it has none yet.
    void claimSession(const QString &uid, const Request &r);
    json listBills(const QString &uid, std::function<bool(const json &)> pred) const;
    json applyBillChanges(const QString &uid, const QString &changeText, const json &delIds);
    json categoriesFor(const QString &uid, qint64 bookId, qint64 type) const;
    void seedCategories(const QString &uid, qint64 bookId);
    json wireBills(const json &list, bool forExport) const;
    QString pictureOf(const std::string &key, const std::string &value) const;

    QHttpServer _server;
    quint16 _port = 0;
    QList<Request> _requests;
    QHash<QString, CannedReply> _canned;
    std::list<QHttpServerResponder> _hanging;
    QSet<QString> _holdNext;
    std::list<std::pair<QHttpServerResponder, QByteArray>> _held;
    std::function<void(const Request &)> _onRequest;
    int _hostFileStatus = 404;
    QByteArray _hostFile;

    json _users = json::object();    // uid -> {"user", "account", "pwd", "token"}
    json _bills = json::object();    // id -> bill
    json _books = json::array();
    json _members = json::object();  // bookid -> [uid]
    json _categories = json::array();
    json _assets = json::array();
    json _cards = json::array();
    json _budgets = json::array();
    json _installments = json::array();
    json _tasks = json::array();
    json _packs = json::array();
    json _configs = json::object();
    json _userConfigs = json::object();
    qint64 _idCounter = 50000;
    qint64 _tokenCounter = 0;
    std::vector<Handler> _handlers;
    AccountLookup _accountLookup;
    PictureStore _pictureStore;
    struct StatePart {
        std::string name;
        StateSave save;
        StateLoad load;
    };
    std::vector<StatePart> _stateParts;
    QString _statePath;
    std::string _savedState;
};
