// Starts the protocol fake server on 127.0.0.1 with the demo account.
// Usage: kelora_fakeserver_app [--port N] [--state FILE]
// With --state, what it holds is read from FILE at start and every change is written to it, so a
// restart loses nothing (it listens on the port of the last start again when that is free and no
// --port is given); without, it starts afresh and forgets everything when it stops.
#include "fakeserver/AccountBookHandlers.h"
#include "fakeserver/AccountSettingsHandlers.h"
#include "fakeserver/AuthHandlers.h"
#include "fakeserver/BookHandlers.h"
#include "fakeserver/BudgetSearchHandlers.h"
#include "fakeserver/CategoryHandlers.h"
#include "fakeserver/FakeServer.h"
#include "fakeserver/ImportExportHandlers.h"
#include "fakeserver/PictureHandlers.h"
#include "fakeserver/PlanHandlers.h"
#include "fakeserver/ServerSettings.h"
#include "fakeserver/SharedBillHandlers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

namespace {
using json = nlohmann::ordered_json;

// A second member of the demo book, so that it is a shared book (recorders, member statistics).
void addDemoMember(FakeServer &server)
{
    json user = json::object();
    user["id"] = "10002";
    user["name"] = "家人";
    user["avatar"] = "";
    user["phone"] = "13800000001";
    user["email"] = "";
    user["headerimg"] = "";
    user["time"] = FakeServer::nowSec();
    user["platform"] = 2;
    user["weixinid"] = "";
    server.addUser(user, QStringLiteral("13800000001"), QStringLiteral("123456"));
    server.members()["2001"].push_back("10002");
    for (json &b : server.books())
        if (FakeServer::intOf(b, "bookid", 0) == 2001)
            b["membercount"] = 2;
}

// A small icon catalogue: group headers, each followed by its icons.
json demoIcons()
{
    json icons = json::array();
    const std::vector<std::pair<const char *, std::vector<const char *>>> groups = {
        {"餐饮", {"早餐", "午餐", "晚餐", "零食"}},
        {"出行", {"公交", "打车", "加油"}},
        {"收入", {"工资", "红包"}}};
    int n = 0;
    for (const auto &[group, names] : groups) {
        icons.push_back(CategoryHandlers::icon(nullptr, "cate_spend_1", group));
        for (const char *name : names)
            icons.push_back(
                CategoryHandlers::icon(name, ("cate_spend_" + std::to_string(++n % 9 + 1)).c_str()));
    }
    return icons;
}

// The preview of a sent file: two bills dated now, new ids each time (made from the time, so that
// they stay new after a restart).
json demoPack(const FakeServer::Request &r)
{
    static qint64 next = 0;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 base = QDateTime::currentMSecsSinceEpoch() * 100 % 900000000000000LL;
    json bills = json::array();
    const char *remarks[] = {"导入的午餐", "导入的工资"};
    for (int i = 0; i < 2; ++i) {
        json b = ImportExportHandlers::bill(960000000000000000LL + base + ++next, i, i == 0 ? 25.5 : 3000,
                                            now - i * 60, remarks[i]);
        b["catename"] = i == 0 ? "餐饮" : "工资";
        bills.push_back(b);
    }
    json pack = json::object();
    pack["id"] = 950000000000000000LL + base + ++next;
    pack["name"] = r.field(QStringLiteral("filename")).toStdString();
    pack["time"] = now;
    pack["count"] = 2;
    pack["spend_count"] = 1;
    pack["income_count"] = 1;
    pack["transfer_count"] = 0;
    pack["new_accounts"] = json::array();
    pack["new_spend_cates"] = json::array();
    pack["new_income_cates"] = json::array();
    pack["billlist"] = bills;
    return pack;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    fake_server::useServerSettings();
    quint16 port = 0;
    const QStringList args = app.arguments();
    const int i = args.indexOf(QStringLiteral("--port"));
    if (i >= 0 && i + 1 < args.size())
        port = quint16(args.at(i + 1).toUInt());
    const int s = args.indexOf(QStringLiteral("--state"));
    const QString statePath = s >= 0 && s + 1 < args.size() ? args.at(s + 1) : QString();
    FakeServer server;
    server.seedDemo();
    addDemoMember(server);
    // Bills of shared books name their recorder; first, so it runs before any bill list is answered.
    SharedBillHandlers sharedBills(server);
    sharedBills.attach();
    // Registration, codes, sign-in and password setting, with the demo account among them.
    AuthHandlers auth(server);
    auth.adoptDemo();
    // No text messages go out: the codes are shown here.
    auth.onCode = [](const QString &account, const QString &code) {
        QTextStream(stdout) << "verification code for " << account << ": " << code << Qt::endl;
    };
    auth.attach();
    // The account page, login devices and account deletion, over the server's users.
    AccountSettingsHandlers accountSettings(server);
    accountSettings.serverUsers = true;
    accountSettings.attach();
    // Categories: several at once, order, level changes, deletion moving the bills, icons.
    CategoryHandlers categories(server, server.categories());
    categories.icons = demoIcons();
    categories.attach();
    // Accounts, asset types and banks, with the demo account's cash account; debts and loans and
    // cards; reimbursement and refunds over the server's bills.
    AccountBookHandlers accountBook(server);
    AssetHandlers &assets = accountBook.assets;
    DebtCardHandlers &debts = accountBook.debts;
    BillExtrasHandlers &extras = accountBook.extras;
    assets.seedTypes();
    assets.assets.push_back(AssetHandlers::asset(1, "现金", 0, FakeServer::kDemoUid));
    assets.assets.back()["icon"] = "asset_type_11";
    assets.assets.back()["createtime"] = FakeServer::nowSec();
    accountBook.attach();
    // Books with members, invitations and permissions; budgets and the server search.
    BookHandlers books(server);
    books.onBillCleared = [&assets](const nlohmann::ordered_json &bill) { assets.move(bill, -1); };
    books.attach();
    BudgetSearchHandlers budgets(server);
    budgets.storedBills = true;
    budgets.attach();
    // Object storage and image host for pictures, so a picture makes the whole round trip.
    PictureHandlers pictures(server);
    pictures.attach();
    // Installment plans and repeating bills, with the bills they book.
    PlanHandlers plans(server);
    plans.onBillBooked = [&assets](const nlohmann::ordered_json &bill) { assets.move(bill, 1); };
    plans.attach();
    // Export pages over the stored bills (the server's own); imports of a file with a preview.
    ImportExportHandlers imports(server);
    imports.platforms = json::array({json::object({{"id", 1}, {"name", "微信"}, {"icon", "platform_wechat"}}),
                                     json::object({{"id", 2}, {"name", "支付宝"}, {"icon", "platform_alipay"}})});
    imports.makePack = demoPack;
    imports.serverExport = true;
    imports.attach();
    // What outlives a restart, besides the server's own data.
    server.keepState("auth", [&auth] { return auth.state(); }, [&auth](const json &st) { auth.restore(st); });
    server.keepState(
        "assets",
        [&] {
            return json::object({{"assets", assets.assets},
                                 {"nextasset", assets.nextAssetId},
                                 {"nextbill", assets.nextBillId},
                                 {"cards", debts.cards},
                                 {"nextcard", debts.nextCardId},
                                 {"nextdebtbill", debts.nextBillId}});
        },
        [&](const json &st) {
            assets.assets = st.value("assets", assets.assets);
            assets.nextAssetId = st.value("nextasset", assets.nextAssetId);
            assets.nextBillId = st.value("nextbill", assets.nextBillId);
            debts.cards = st.value("cards", debts.cards);
            debts.nextCardId = st.value("nextcard", debts.nextCardId);
            debts.nextBillId = st.value("nextdebtbill", debts.nextBillId);
        });
    server.keepState(
        "ids",
        [&] {
            return json::object({{"category", categories.nextId},
                                 {"budget", budgets.nextBudgetId},
                                 {"refund", extras.nextRefundId}});
        },
        [&](const json &st) {
            categories.nextId = st.value("category", categories.nextId);
            budgets.nextBudgetId = st.value("budget", budgets.nextBudgetId);
            extras.nextRefundId = st.value("refund", extras.nextRefundId);
        });
    server.keepState("pictures", [&pictures] { return pictures.state(); },
                     [&pictures](const json &st) { pictures.restore(st); });
    server.keepState("plans", [&plans] { return plans.state(); }, [&plans](const json &st) { plans.restore(st); });
    server.keepState("imports", [&imports] { return imports.packs; },
                     [&imports](const json &st) { imports.packs = st; });
    // The ports outlive a restart too: every address the program was given (the server's, with
    // the covers and icons under it, and the picture storage's, with the pictures it keeps) stays
    // this server's. A file of an earlier version holds the server's port alone.
    quint16 lastPort = 0;
    quint16 lastPicturePort = 0;
    server.keepState(
        "listen",
        [&] {
            return json::object({{"api", server.port() != 0 ? server.port() : lastPort},
                                 {"pictures", pictures.port() != 0 ? pictures.port() : lastPicturePort}});
        },
        [&](const json &st) {
            const auto portOf = [](const json &v) { return v.is_number_unsigned() ? v.get<quint16>() : quint16(0); };
            lastPort = portOf(st.is_object() ? st.value("api", json()) : st);
            lastPicturePort = st.is_object() ? portOf(st.value("pictures", json())) : quint16(0);
        });
    if (!statePath.isEmpty()) {
        QString why;
        if (!server.useStateFile(statePath, &why)) {
            QTextStream(stderr) << "cannot use the state file " << statePath << ": " << why << Qt::endl;
            return 1;
        }
    }
    QTextStream out(stdout);
    const bool started = port == 0 && lastPort != 0 ? server.start(lastPort) || server.start(0) : server.start(port);
    if (!started) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }
    if (!pictures.start(lastPicturePort)) {
        QTextStream(stderr) << "cannot start the picture storage" << Qt::endl;
        return 1;
    }
    server.saveState();
    // The host file names this server, so the program's reading of it finds what it asks for.
    server.setHostFile(200, server.baseUrl().toUtf8());
    out << "fake server listening on " << server.baseUrl() << Qt::endl;
    out << "demo account: " << FakeServer::kDemoPhone << " / " << FakeServer::kDemoPassword << Qt::endl;
    // The program takes these for one run, leaving its stored preferences alone.
    out << "program environment: KELORA_API_HOST=" << server.baseUrl() << " KELORA_UPLOAD_URL=" << pictures.uploadUrl()
        << " KELORA_IMAGE_HOST=" << pictures.imageHost() << " KELORA_HOST_FILE_URL=" << server.hostFileUrl()
        << Qt::endl;
    return app.exec();
}
