// Starts the protocol fake server on 127.0.0.1 with the demo account.
// Usage: kelora_fakeserver_app [--port N]
#include "fakeserver/AssetHandlers.h"
#include "fakeserver/AuthHandlers.h"
#include "fakeserver/BillExtrasHandlers.h"
#include "fakeserver/BookHandlers.h"
#include "fakeserver/BudgetSearchHandlers.h"
#include "fakeserver/DebtCardHandlers.h"
#include "fakeserver/FakeServer.h"
#include "fakeserver/PictureHandlers.h"
#include "fakeserver/PlanHandlers.h"
#include "fakeserver/SharedBillHandlers.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    quint16 port = 0;
    const QStringList args = app.arguments();
    const int i = args.indexOf(QStringLiteral("--port"));
    if (i >= 0 && i + 1 < args.size())
        port = quint16(args.at(i + 1).toUInt());
    FakeServer server;
    server.seedDemo();
    // Bills of shared books name their recorder; first, so it runs before any bill list is answered.
    SharedBillHandlers sharedBills(server);
    sharedBills.attach();
    // Registration, codes, sign-in and password setting, with the demo account among them.
    AuthHandlers auth(server);
    auth.adoptDemo();
    auth.attach();
    // Accounts, asset types and banks, with the demo account's cash account.
    AssetHandlers assets(server);
    assets.seedTypes();
    assets.assets.push_back(AssetHandlers::asset(1, "现金", 0, FakeServer::kDemoUid));
    // Debts and loans (before the accounts, so that a new debt books its first bill) and cards.
    DebtCardHandlers debts(server, assets);
    debts.attach();
    assets.attach();
    // Books with members, invitations and permissions; budgets and the server search.
    BookHandlers books(server);
    books.attach();
    BudgetSearchHandlers budgets(server);
    budgets.attach();
    // Reimbursement and refunds over the server's bills.
    BillExtrasHandlers extras(server);
    extras.attach();
    // Object storage and image host for pictures, so a picture makes the whole round trip.
    PictureHandlers pictures(server);
    if (!pictures.start()) {
        QTextStream(stderr) << "cannot start the picture storage" << Qt::endl;
        return 1;
    }
    pictures.attach();
    // Installment plans and repeating bills, with the bills they book.
    PlanHandlers plans(server);
    plans.attach();
    QTextStream out(stdout);
    if (!server.start(port)) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }
    out << "fake server listening on " << server.baseUrl() << Qt::endl;
    out << "demo account: " << FakeServer::kDemoPhone << " / " << FakeServer::kDemoPassword << Qt::endl;
    out << "preferences for the program: \"record_api_host\": \"" << server.baseUrl() << "\", \"record_upload_url\": \""
        << pictures.uploadUrl() << "\", \"record_image_host\": \"" << pictures.imageHost() << "\"" << Qt::endl;
    return app.exec();
}
