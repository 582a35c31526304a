/*
 * Checks the contract of the process-wide event bus: who gets called, in what order, and what
 * happens when listeners come or go while an event is being sent. Sending is synchronous, so each
 * test registers lambdas that write to local variables, sends, and looks at those variables
 * straight away. The bus is shared by all tests and is emptied before each one.
 */
#include "common/TestMain.h"
#include "core/eventbus/EventBus.h"

class TestEventBus : public QObject {
    Q_OBJECT
    EventBus &bus = EventBus::instance();

private slots:
    // Also drops the listeners of the test before, whose lambdas refer to local variables that no
    // longer exist.
    void init() { bus.clearForTest(); }

    void nobodyListening()
    {
        QVERIFY(!bus.sendEvent(QStringLiteral("x.none")));
        // Handle 0 means nothing was registered, here for an empty name and for a null function.
        QCOMPARE(bus.addListener(QString(), [](const QVariant &) {}), EventBus::Handle(0));
        QCOMPARE(bus.addListener(QStringLiteral("x"), nullptr), EventBus::Handle(0));
    }

    void orderAndArgument()
    {
        QStringList calls;
        bus.addListener("a.b", [&](const QVariant &v) { calls << "1:" + v.toString(); });
        bus.addListener("a.b", [&](const QVariant &v) { calls << "2:" + v.toString(); });
        QVERIFY(bus.sendEvent("a.b", QStringLiteral("x")));
        QCOMPARE(calls, (QStringList{"1:x", "2:x"}));
    }

    void sameFunctionTwice()
    {
        int n = 0;
        auto f = [&](const QVariant &) { ++n; };
        // Each registration has a handle of its own, even for the same function. Removing h1
        // therefore leaves the second one, and n goes from 2 to 3.
        const auto h1 = bus.addListener("e", f);
        bus.addListener("e", f);
        bus.sendEvent("e");
        QCOMPARE(n, 2);
        QVERIFY(bus.removeListener(h1));
        QVERIFY(!bus.removeListener(h1));
        bus.sendEvent("e");
        QCOMPARE(n, 3);
    }

    void removeName()
    {
        bus.addListener("e", [](const QVariant &) {});
        bus.removeListener(QStringLiteral("e"));
        QVERIFY(!bus.sendEvent("e"));
        bus.removeListener(QStringLiteral("never")); // nothing happens
    }

    void selfRemovalDuringDispatch()
    {
        QStringList calls;
        EventBus::Handle self = 0;
        // Captured by reference, because the handle is known only after addListener returns.
        // Removing itself must not make the running dispatch skip the next listener.
        self = bus.addListener("e", [&](const QVariant &) {
            calls << "self";
            bus.removeListener(self);
        });
        bus.addListener("e", [&](const QVariant &) { calls << "other"; });
        bus.sendEvent("e");
        bus.sendEvent("e");
        QCOMPARE(calls, (QStringList{"self", "other", "other"}));
    }

    void removedMeanwhileIsSkipped()
    {
        QStringList calls;
        EventBus::Handle second = 0;
        bus.addListener("e", [&](const QVariant &) {
            calls << "first";
            // The second listener is already due in this dispatch, but must not run once its
            // handle is removed.
            bus.removeListener(second);
        });
        second = bus.addListener("e", [&](const QVariant &) { calls << "second"; });
        bus.sendEvent("e");
        QCOMPARE(calls, QStringList{"first"});
    }

    void addedMeanwhileWaits()
    {
        int added = 0;
        bool once = false;
        bus.addListener("e", [&](const QVariant &) {
            // Without this flag every send would add another counting listener. The new one misses
            // the event it was added in and first runs on the next.
            if (!once) {
                once = true;
                bus.addListener("e", [&](const QVariant &) { ++added; });
            }
        });
        bus.sendEvent("e");
        QCOMPARE(added, 0);
        bus.sendEvent("e");
        QCOMPARE(added, 1);
    }

    void ownerRemoval()
    {
        int n = 0;
        // On the heap, so that the test decides when the owner dies.
        auto *owner = new QObject;
        bus.addListener("e", [&](const QVariant &) { ++n; }, owner);
        bus.addListener("f", [&](const QVariant &) { ++n; }, owner);
        QObject other;
        bus.addListener("e", [&](const QVariant &) { n += 10; }, &other);
        bus.removeOwner(&other);
        bus.sendEvent("e");
        // The listener of the other owner would have made this 11.
        QCOMPARE(n, 1);
        // Destroying the owner takes its listeners off both names without a call to removeOwner.
        delete owner;
        QVERIFY(!bus.sendEvent("e"));
        QVERIFY(!bus.sendEvent("f"));
        QCOMPARE(n, 1);
    }

    void nestedSend()
    {
        QStringList calls;
        bus.addListener("outer", [&](const QVariant &) {
            calls << "outer";
            // The inner event is finished before this call returns, hence its place between the
            // two outer entries.
            bus.sendEvent("inner");
            calls << "outer-end";
        });
        bus.addListener("inner", [&](const QVariant &) { calls << "inner"; });
        bus.sendEvent("outer");
        QCOMPARE(calls, (QStringList{"outer", "inner", "outer-end"}));
    }
};

KELORA_TEST_MAIN(TestEventBus)
#include "tst_eventbus.moc"
