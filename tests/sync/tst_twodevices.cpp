// Two devices of one account against the local server: this program, driven through the classes
// its pages call (the editor's write, deletion, refunds and reimbursements, the home's month
// list, the account, hidden-account and debt lists), and another device whose bills reach the
// server between this program's passes. Bills of the other device new, changed, refunded,
// deleted, or stored again after this device deleted them; this device's account list asked
// before, during and after; this device deleting afterwards. After each of this program's sync
// passes every account equals the server's balance plus what its own bills still waiting move,
// and what its own bills make of it; after a restart too.
#include "common/TestMain.h"
#include "common/sync/TwoDevices.h"

class TestTwoDevices : public QObject {
    Q_OBJECT
    nettest::Env env;
    std::unique_ptr<two_devices::Driver> devices;

private slots:
    void initTestCase()
    {
        QVERIFY(env.setUp());
        devices = std::make_unique<two_devices::Driver>(env);
    }

    void init()
    {
        QString why;
        QVERIFY2(devices->begin(&why), qPrintable(why));
    }
    void cleanup() { devices->end(); }

    void everyOrder_data()
    {
        QTest::addColumn<QString>("steps");
        // What the other device does, after what came first; "X" is the bill it works on.
        const struct {
            const char *name;
            const char *before;
            const char *change;
            bool deleteAfter;
        } kinds[] = {
            {"its new bill", "", "B new X 25 1", true},
            {"its edit", "B new X 1010 1; A month", "B edit X 1020", true},
            {"its refund", "A new X 450 1; A month", "B refund X R 120 1", true},
            {"its deletion", "A new X 200 1; A month", "B delete X", false},
            {"a bill deleted here it stored again", "A new X 100 1; A month; B look; A delete X; A sync",
             "B back X 235", true},
            {"offline edits on both", "A new X 380 1; A month; B look; A edit X 390", "B edit X 400", true},
            {"a correction here while its bill waits", "A new X 200 2; A month",
             "A correct 1 570; B new Y 80 1", true},
            {"its reimbursable spend", "", "B new X 60 1 bx", true},
            {"its spend on a hidden account", "", "B new X 45 3", true},
        };
        const struct {
            const char *name;
            const char *pattern; // %1 before, %2 the change
        } orders[] = {
            {"no account list", "%1; %2; A month"},
            {"account list asked before it, answered after", "%1; A ask; %2; A answer; A month"},
            {"account list between it and the pass", "%1; %2; A list; A month"},
            {"account list after the pass", "%1; %2; A month; A list; A check"},
        };
        for (const auto &k : kinds)
            for (const auto &o : orders) {
                QString steps = QString::fromLatin1(o.pattern).arg(QLatin1String(k.before), QLatin1String(k.change));
                if (k.deleteAfter)
                    steps += QStringLiteral("; A delete X; A month");
                steps += QStringLiteral("; A restart; A check; A month");
                QTest::addRow("%s, %s", k.name, o.name) << steps;
            }
    }
    // Every kind of change of the other device in every order with this device's account list.
    void everyOrder()
    {
        QFETCH(QString, steps);
        const QString failed = devices->runSteps(steps);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY2(env.toasts.isEmpty(), qPrintable(env.toasts.join(QLatin1Char(' '))));
    }

    void reportedCases_data()
    {
        QTest::addColumn<QString>("steps");
        // A spend of 25 stored elsewhere: the home lists it, the cash holds it.
        QTest::newRow("new bill of the other device listed") << QStringLiteral("B new X 25 1; A month; A restart; A check");
        // A refund of 120 listed, then the refunded spend deleted here: 120 never counted is not
        // taken out.
        QTest::newRow("refund listed, then the spend deleted here")
            << QStringLiteral("A new X 450 1; A month; B refund X R 120 1; A month; A delete X; A month; A restart; A check");
        // A correction here while the other device has a bill waiting.
        QTest::newRow("correction while the other device waits")
            << QStringLiteral("A new X 400 1; A month; A correct 1 430; B new Y 80 1; A month; A restart; A check; A month");
        // X deleted here while the other device edits it offline; the account list; the other
        // device syncs (the server stores X again); the month list brings X back; X deleted again.
        QTest::newRow("bill brought back after an account list, deleted again")
            << QStringLiteral("A new X 100 1; A month; B look; A delete X; A sync; A list; B back X 380; A month; "
                              "A restart; A check; A month; A delete X; A month");
        // A spend of 20 deleted and confirmed, stored again elsewhere at 25 (server cash 975), the
        // account list, then the month list: whatever else the list kept local.
        const QString deleted20 = QStringLiteral("A new X 20 1; A month; B look; A delete X; A sync; B back X 25; ");
        QTest::newRow("returning bill, nothing kept local") << deleted20 + QStringLiteral("A list; A month; A restart; A check");
        QTest::newRow("returning bill, a bill waiting on another account")
            << deleted20 + QStringLiteral("A new Y 10 2; A list; A month; A restart; A check");
        QTest::newRow("returning bill, another account changed while the list travelled")
            << deleted20 + QStringLiteral("A ask; A new Y 10 2; A sync; A answer; A month; A restart; A check");
        QTest::newRow("returning bill, only the hidden accounts' list stored")
            << deleted20 + QStringLiteral("A hidden; A month; A restart; A check");
        QTest::newRow("returning bill, only the debt list stored")
            << deleted20 + QStringLiteral("A debts; A month; A restart; A check");
        QTest::newRow("returning bill deleted by the server, a spend waiting on account 2")
            << QStringLiteral("A new X 40 1; A month; B look; B delete X; A month; A new Y 12 2; B back X 50.01; "
                              "A list; A month; A restart; A check");
        // A reimbursed spend deleted by the server, stored again elsewhere, brought back, and its
        // reimbursement cancelled here; then reimbursed again and refunded.
        QTest::newRow("reimbursed spend brought back, reimbursement cancelled")
            << QStringLiteral("A new X 120 1 bx; A month; A reimburse X 2; A month; B look; B delete X; A month; "
                              "B back X 120; A month; A cancel X; A check; A month; A reimburse X 2; A check; A month; "
                              "A restart; A check");
        QTest::newRow("reimbursed spend deleted here, stored again elsewhere, reimbursement cancelled")
            << QStringLiteral("A new X 120 1 bx; A month; A reimburse X 2; A month; B look; A delete X; A sync; "
                              "B back X 120; A list; A month; A cancel X; A check; A month; A restart; A check");
        // The account list answered; a spend of 956.79 saved and sent; the accounts asked (the
        // server: 43.21) and the answer held; the spend deleted here and its deletion confirmed
        // (cash 1000 again, what the first answer wrote); the held answer arrives.
        QTest::newRow("held answer after a balance went back to the last answer's")
            << QStringLiteral("A list; A new X 956.79 1; A sync; A ask; A delete X; A sync; A answer; A check; "
                              "A month; A restart; A check");
    }
    // The cases found by hand and by the seeded driver, with their own figures.
    void reportedCases()
    {
        QFETCH(QString, steps);
        const QString failed = devices->runSteps(steps);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY2(env.toasts.isEmpty(), qPrintable(env.toasts.join(QLatin1Char(' '))));
    }
};

KELORA_WIDGET_TEST_MAIN(TestTwoDevices)
#include "tst_twodevices.moc"
