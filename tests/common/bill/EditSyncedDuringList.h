#pragma once
// A server list of bills under way while the user edits one of its bills and a request that
// carries the edit starts: a sync pass, or another that confirms it the same way (the home's
// month list). The list's answer holds the server's copy from before the edit; once the list
// and the confirming request have both ended, the stored bill must be the edit, synchronised.
// The pass asks the account manager who is logged in: a test whose session comes from sources of
// its own makes the manager (which installs its sources when made) before it installs them.
#include "account/AccountManager.h"
#include "core/sync/DataSyncer.h"
#include "database/BillDao.h"
#include "fakeserver/FakeServer.h"

#include <QCoroTask>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <optional>

class EditSyncedDuringList {
public:
    using json = nlohmann::ordered_json;

    using Confirm = std::function<QCoro::Task<bool>()>;

    // When the server is next asked for ctrlAct ("bill/listbyasset"), edited is saved as a change
    // of this device and confirm starts (a sync pass when none is given). The list's answer waits
    // until it has ended, or for a while when it cannot go first; the answer is built from the
    // server's bills as they were before it. The pass runs for the bill's user.
    EditSyncedDuringList(FakeServer &server, QString ctrlAct, Bill edited, Confirm confirm = {})
        : m_server(server), m_ctrlAct(std::move(ctrlAct)), m_edited(std::move(edited)),
          m_confirm(confirm ? std::move(confirm) : [] { return DataSyncer::instance().startSync(); }),
          m_user(AccountManager::instance().user), m_token(AccountManager::instance().token)
    {
        m_edited.status = 2;
        const QString uid = m_edited.userid.value_or(QString());
        AccountManager::instance().user = User::fromJson(json{{"id", uid.toStdString()}});
        AccountManager::instance().token = m_server.tokenOf(uid);
        m_server.setOnRequest([this](const FakeServer::Request &r) {
            if (r.ctrlAct() != m_ctrlAct || m_pass)
                return;
            const json before = m_server.bills();
            m_saved = BillDao().update(m_edited);
            m_pass.emplace(m_confirm());
            (void)QTest::qWaitFor([this] { return m_pass->isReady(); }, 500);
            if (m_server.bills() != before) {
                // The answer is built right after this returns: from the bills before the edit
                // went, which come back once it is out.
                FakeServer *server = &m_server;
                const json after = server->bills();
                server->bills() = before;
                QTimer::singleShot(0, server, [server, after] { server->bills() = after; });
            }
        });
    }
    ~EditSyncedDuringList()
    {
        m_server.setOnRequest({});
        AccountManager::instance().user = m_user;
        AccountManager::instance().token = m_token;
    }
    EditSyncedDuringList(const EditSyncedDuringList &) = delete;
    EditSyncedDuringList &operator=(const EditSyncedDuringList &) = delete;

    // The list was asked for and the edit saved over the stored bill.
    bool edited() const { return m_pass.has_value() && m_saved; }

    // Lets the confirming request end; true when the server has the edit. What the answers left
    // queued runs too.
    bool finishPass()
    {
        m_server.setOnRequest({});
        if (!m_pass)
            return false;
        const bool ok = QCoro::waitFor(std::move(*m_pass));
        QTest::qWait(50);
        const std::string id = std::to_string(m_edited.id.value_or(-1));
        return ok && m_server.bills().contains(id) &&
               m_server.bills()[id].value("money", 0.0) == m_edited.money;
    }

    // The stored bill is the edit, synchronised (no older server copy replaced it).
    bool storedIsTheEdit() const
    {
        const std::optional<Bill> b = BillDao().findById(m_edited.id.value_or(-1));
        return b && b->status.value_or(-1) == 1 && b->money == m_edited.money;
    }

private:
    FakeServer &m_server;
    QString m_ctrlAct;
    Bill m_edited;
    Confirm m_confirm;
    std::optional<User> m_user;
    std::optional<QString> m_token;
    std::optional<QCoro::Task<bool>> m_pass;
    bool m_saved = false;
};
