// Replies from outside the server's requests (the picture storage's answer to an upload, the
// crash service's, the files the deployment publishes) have the size cap of every reply, and
// their text is read within the nesting bound: a reply past either is a failed read.
#include "common/LargeReplyServer.h"
#include "common/TestMain.h"
#include "core/crash/AppCenterReports.h"
#include "core/kv/KV.h"
#include "core/network/AbsRequest.h"
#include "core/network/ObjectUpload.h"
#include "core/network/TextFile.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>

namespace {
enum Reader { Upload, CrashService, PublishedFile };

// The start of a reply each reader takes (before the blanks), and its end.
QByteArray headOf(int reader)
{
    switch (reader) {
    case Upload:
        return "{\"key\":\"stored/k1\",\"pad\":\"";
    case CrashService:
        return "{\"status\":\"Success\",\"pad\":\"";
    default:
        return "start";
    }
}
QByteArray tailOf(int reader) { return reader == PublishedFile ? "end" : "\"}"; }
} // namespace

class TestOutsideReplies : public QObject {
    Q_OBJECT
    QTemporaryDir files;

    // What the reader took from the server's reply: the stored key, "posted", the file's text
    // (its start); none when it refused the reply.
    std::optional<QString> readFrom(int reader, const QString &base)
    {
        if (reader == Upload) {
            const QString path = files.filePath(QStringLiteral("picture.jpg"));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write("jpeg bytes") != 10)
                return std::nullopt;
            f.close();
            object_upload::setUploadUrl(base + QStringLiteral("upload"));
            return QCoro::waitFor(object_upload::uploadFile(path, QStringLiteral("k1"), QStringLiteral("token")));
        }
        if (reader == CrashService) {
            appcenter::setEndpointForTest(base.chopped(1));
            appcenter::Log log;
            log.id = QStringLiteral("1");
            const bool posted = QCoro::waitFor(appcenter::post(log, QStringLiteral("install")));
            return posted ? std::optional<QString>(QStringLiteral("posted")) : std::nullopt;
        }
        const text_file::Result file = QCoro::waitFor(text_file::get(QUrl(base + QStringLiteral("host.txt"))));
        return file.text ? std::optional<QString>(file.text->left(5)) : std::nullopt;
    }

private slots:
    void initTestCase() { QVERIFY(KV::init()); }
    void cleanupTestCase()
    {
        object_upload::setUploadUrl(QString());
        appcenter::setEndpointForTest(std::nullopt);
    }

    void capAndNesting_data()
    {
        QTest::addColumn<int>("reader");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<qint64>("total"); // 0: head and tail alone
        QTest::addColumn<bool>("announce");
        QTest::addColumn<QString>("taken");
        const qint64 cap = AbsRequest::kMaxReplyBytes;
        const struct {
            int reader;
            const char *name;
            QString taken;
        } readers[] = {{Upload, "upload", QStringLiteral("stored/k1")},
                       {CrashService, "crash service", QStringLiteral("posted")},
                       {PublishedFile, "published file", QStringLiteral("start")}};
        for (const auto &r : readers) {
            const QByteArray head = headOf(r.reader), tail = tailOf(r.reader);
            auto row = [&](const char *what) -> QTestData & { return QTest::addRow("%s, %s", r.name, what); };
            row("small") << r.reader << head << tail << qint64(4096) << true << r.taken;
            row("at the cap, streamed") << r.reader << head << tail << cap << false << r.taken;
            row("one byte over, streamed") << r.reader << head << tail << cap + 1 << false << QString();
            row("64 MB announced") << r.reader << head << tail << 64 * 1024 * 1024LL << true << QString();
            if (r.reader == PublishedFile)
                continue;
            // A reply nested past the bound, with the value the reader wants ahead of the nesting.
            const QByteArray open = head.left(head.indexOf("\"pad\"")) + "\"x\":";
            row("nested 300 levels") << r.reader << open + QByteArray(300, '[') << QByteArray(300, ']') + "}"
                                     << qint64(0) << true << QString();
            row("nested 200 levels") << r.reader << open + QByteArray(200, '[') << QByteArray(200, ']') + "}"
                                     << qint64(0) << true << r.taken;
        }
    }
    void capAndNesting()
    {
        QFETCH(int, reader);
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, tail);
        QFETCH(qint64, total);
        QFETCH(bool, announce);
        QFETCH(QString, taken);
        LargeReplyServer server(total > 0 ? total : head.size() + tail.size(), announce, head, tail);
        QVERIFY(server.listen());
        const std::optional<QString> read = readFrom(reader, server.baseUrl());
        QCOMPARE(read.value_or(QString()), taken);
        // A reply far beyond the cap is not read to its end.
        if (total > 2 * AbsRequest::kMaxReplyBytes)
            QVERIFY2(server.sent() < total, qPrintable(QString::number(server.sent())));
    }
};

KELORA_TEST_MAIN(TestOutsideReplies)
#include "tst_outsidereplies.moc"
