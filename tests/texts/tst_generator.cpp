// The getter generator refuses data it would turn into broken or misleading code, and writes
// texts exactly as stored.
#include "common/TestMain.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

// Runs the generator script as a separate python3 process on a texts.json written for each case,
// and judges it by exit code, error output and generated files. The cases share the paths found in
// initTestCase() and one temporary folder.
class TestGenerator : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesBadData_data();
    void refusesBadData();
    void writesGettersAndExactTexts();

private:
    // An exitCode of -1 stands for a run without a usable result: data file not written, timeout
    // or crash. In the first two cases errors holds generate()'s own message instead of the
    // script's error output.
    struct Run {
        int exitCode;
        QString errors;
    };
    Run generate(const QByteArray &json);

    QString m_python;
    QString m_script;
    QString m_template;
    QTemporaryDir m_dir;
};

void TestGenerator::initTestCase()
{
    // Skipping inside initTestCase() skips all tests of the class, so a machine without python3
    // reports a skip and not failures.
    m_python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (m_python.isEmpty())
        QSKIP("python3 is not on the path");
    // The data folder is tests/data; the generator lives in src/texts.
    const QString src = QDir::cleanPath(qEnvironmentVariable("KELORA_TEST_DATA")
                                        + QStringLiteral("/../../src/texts")) + u'/';
    m_script = src + QStringLiteral("gen_texts.py");
    m_template = src + QStringLiteral("S.h.in");
    QVERIFY(QFile::exists(m_script));
    QVERIFY(QFile::exists(m_template));
    QVERIFY(m_dir.isValid());
}

// Overwrites the data file of the previous call and writes to the same out folder, so a caller
// must read the generated files before generating again.
TestGenerator::Run TestGenerator::generate(const QByteArray &json)
{
    QFile data(m_dir.filePath(QStringLiteral("texts.json")));
    if (!data.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {-1, QStringLiteral("cannot write the data file")};
    data.write(json);
    // Closing flushes the buffered bytes, so the script sees the complete file.
    data.close();
    QProcess p;
    p.start(m_python, {m_script, QStringLiteral("--data"), data.fileName(),
                       QStringLiteral("--header-template"), m_template, QStringLiteral("--out-dir"),
                       m_dir.filePath(QStringLiteral("out"))});
    if (!p.waitForFinished(30000))
        return {-1, QStringLiteral("generator did not finish")};
    // exitCode() is meaningful only after a normal exit, so a crash is mapped to -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

// Every row is well-formed JSON, so the refusal has to come from the generator's own rules and not
// from a syntax error.
void TestGenerator::refusesBadData_data()
{
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("not an object") << QByteArray("[[\"a\", \"b\"]]");
    QTest::newRow("duplicate key") << QByteArray("{\"a_b\": [\"x\", \"x\"], \"a_b\": [\"y\", \"y\"]}");
    QTest::newRow("keys out of order") << QByteArray("{\"b\": [\"x\", \"x\"], \"a\": [\"y\", \"y\"]}");
    QTest::newRow("upper case key") << QByteArray("{\"Asset\": [\"x\", \"x\"]}");
    QTest::newRow("key with a dash") << QByteArray("{\"asset-add\": [\"x\", \"x\"]}");
    // Keys become C++ function names, so a language keyword, or a Qt macro such as emit in the
    // next row, cannot be one.
    QTest::newRow("keyword key") << QByteArray("{\"delete\": [\"x\", \"x\"]}");
    QTest::newRow("qt keyword key") << QByteArray("{\"emit\": [\"x\", \"x\"]}");
    QTest::newRow("clashes with S") << QByteArray("{\"load\": [\"x\", \"x\"]}");
    // A missing second text is refused, while a missing first one is accepted, as c_en_only shows
    // in the last test.
    QTest::newRow("no English text") << QByteArray("{\"a\": [\"x\", null]}");
    QTest::newRow("one text only") << QByteArray("{\"a\": [\"x\"]}");
    QTest::newRow("number as text") << QByteArray("{\"a\": [1, \"x\"]}");
    QTest::newRow("unknown placeholder") << QByteArray("{\"a\": [\"{who}\", \"{who}\"]}");
}

void TestGenerator::refusesBadData()
{
    QFETCH(QByteArray, json);
    const Run run = generate(json);
    QVERIFY2(run.exitCode != 0, qPrintable(run.errors));
    // generate()'s own messages do not contain this word, so a run that could not start or finish
    // does not pass as a refusal.
    QVERIFY2(run.errors.contains(QStringLiteral("gen_texts")), qPrintable(run.errors));
}

void TestGenerator::writesGettersAndExactTexts()
{
    // Escaped once for C++ and once for JSON: a_quote decodes to a quoted x, a space, a backslash,
    // a space, y and a line break, 8 UTF-16 units in all. The three bytes in c_en_only are one
    // character in UTF-8 and count as 1 unit.
    const QByteArray json = QByteArrayLiteral(
        "{\"a_quote\": [\"\\\"x\\\" \\\\ y\\n\", \"\\\"x\\\" \\\\ y\\n\"],\n"
        " \"b_empty\": [\"\", \" \"],\n"
        " \"c_en_only\": [null, \"\xE8\xB4\xA6\"],\n"
        " \"d_contact\": [\"{support_contact}\", \"{support_contact}\"]}\n");
    const Run run = generate(json);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));

    QFile header(m_dir.filePath(QStringLiteral("out/S.h")));
    QVERIFY(header.open(QIODevice::ReadOnly));
    const QString h = QString::fromUtf8(header.readAll());
    for (const char *key : {"a_quote", "b_empty", "c_en_only", "d_contact"})
        QVERIFY2(h.contains(QStringLiteral("static QString %1();").arg(QLatin1String(key))), key);
    // The template's marker must have been replaced by the getters, not left beside them.
    QVERIFY(!h.contains(QStringLiteral("@GETTERS@")));

    QFile source(m_dir.filePath(QStringLiteral("out/TextsData.cpp")));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QString cpp = QString::fromUtf8(source.readAll());
    // Quote, backslash and line break escaped; sizes in UTF-16 units; the missing Chinese text
    // as nullptr; the empty Chinese text kept as a stored empty text.
    QVERIFY(cpp.contains(QStringLiteral("{u\"\\\"x\\\" \\\\ y\\n\", 8, false}")));
    QVERIFY(cpp.contains(QStringLiteral("{u\"\", 0, false}")));
    QVERIFY(cpp.contains(QStringLiteral("{u\" \", 1, false}")));
    QVERIFY(cpp.contains(QStringLiteral("{nullptr, 0, false}")));
    QVERIFY(cpp.contains(QStringLiteral("{u\"账\", 1, false}")));
    // The placeholder stays in the text unexpanded, 15 characters plus two braces making 17. Its
    // last field is true, unlike the plain texts above.
    QVERIFY(cpp.contains(QStringLiteral("{u\"{support_contact}\", 17, true}")));
    QVERIFY(cpp.contains(QStringLiteral("extern const int kKeyCount = 4;")));
    // Getters refer to texts by zero-based position in key order, so the fourth key gets index 3.
    QVERIFY(cpp.contains(QStringLiteral("QString S::d_contact() { return texts::text(3); }")));
}

KELORA_TEST_MAIN(TestGenerator)
#include "tst_generator.moc"
