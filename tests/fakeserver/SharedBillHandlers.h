#pragma once
// The server names who recorded each bill of a shared book (a book of two or more members): its
// bill lists carry "username", the recorder's user name. attach() stamps the stored bills before
// the server's own handling (or a later handler) answers, and answers nothing itself; attach it
// before handlers that answer bill lists.
#include "fakeserver/FakeServer.h"

#include <optional>
#include <string>

class SharedBillHandlers {
public:
    using json = nlohmann::ordered_json;

    explicit SharedBillHandlers(FakeServer &server) : m_server(server) {}

    void attach()
    {
        m_server.addHandler([this](const FakeServer::Request &r) -> std::optional<FakeServer::Handled> {
            if (r.ctrl == QLatin1String("bill") || r.ctrl == QLatin1String("stat"))
                stamp();
            return std::nullopt;
        });
    }

    void stamp()
    {
        for (auto &item : m_server.bills().items()) {
            json &b = item.value();
            const std::string book = std::to_string(FakeServer::intOf(b, "bookid", -1));
            const json &members = m_server.members();
            if (!members.contains(book) || members[book].size() < 2)
                continue;
            const std::string uid = b.value("userid", std::string());
            const json &users = m_server.users();
            if (!users.contains(uid))
                continue;
            b["username"] = users[uid].value("user", json::object()).value("name", std::string());
        }
    }

private:
    FakeServer &m_server;
};
