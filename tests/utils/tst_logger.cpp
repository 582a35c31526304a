/*
 * Captures what the logger writes to stderr and compares it whole, under the default filter rules
 * and under rules that switch traces on or warnings off.
 */
#include "common/StderrCapture.h"
#include "common/TestMain.h"
#include "core/eventbus/EventBus.h"
#include "utils/logger.h"

#include <QLoggingCategory>
#include <QScopeGuard>

// Routine traces stay off unless the logging rules ask for them; warnings always show.
class TestLogger : public QObject {
    Q_OBJECT
private slots:
    // Filter rules apply to the whole process, so they are dropped after each test.
    void cleanup() { QLoggingCategory::setFilterRules(QString()); }

    void tracesAreOffByDefault()
    {
        QVERIFY(!logger::traceOn());
        const QByteArray out = test_stderr::capture([] {
            logger::d(QStringLiteral("a routine trace"));
            // The bus traces every listener added and every event sent.
            const auto h = EventBus::instance().addListener(QStringLiteral("test.logger"), [](const QVariant &) {});
            EventBus::instance().sendEvent(QStringLiteral("test.logger"));
            EventBus::instance().removeListener(h);
            logger::w(QStringLiteral("a failure"));
        });
        // An exact match on the full output: a trace from logger::d or from any of the three bus
        // calls would break it.
        QCOMPARE(out, QByteArray("a failure\n"));
    }

    void rulesTurnTracesOn()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("kelora.trace.debug=true"));
        QVERIFY(logger::traceOn());
        const QByteArray out = test_stderr::capture([] { logger::d(QStringLiteral("一条 trace")); });
        // The text reaches stderr as UTF-8, with one line end added.
        QCOMPARE(QString::fromUtf8(out), QStringLiteral("一条 trace\n"));
    }

    void rulesCanSilenceWarnings()
    {
        // Always showing is only the default; an explicit rule still wins.
        QLoggingCategory::setFilterRules(QStringLiteral("kelora.trace.warning=false"));
        QCOMPARE(test_stderr::capture([] { logger::w(QStringLiteral("quiet")); }), QByteArray());
    }
};

KELORA_TEST_MAIN(TestLogger)
#include "tst_logger.moc"
