/*
 * Checks the CSV export from single cells up to the finished file. The largest test sends one set
 * of bills through the exporter and compares the bytes with a text written by hand; the
 * table-driven tests then cover the number format, the type titles and the quoting and guarding of
 * cells one rule at a time. Exports run as coroutines, which the tests wait for with
 * QCoro::waitFor. The rest deals with the file: its permissions, its name and folder, and a path
 * that cannot be written.
 */
#include "common/TestMain.h"

#include "bean/Bill.h"
#include "core/export/CsvExporter.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {
// Bills are written as JSON so that absent fields really are absent. The result is dereferenced at
// once, so the text has to parse as a bill.
Bill billOf(const char *json) { return *Bill::fromJson(Json::parse(json)); }

// One bill of every kind the export meets: fees and coupons, currencies, refunds,
// reimbursements, flags, pictures, remarks with commas, quotes, line breaks and formula starts.
QList<Bill> fixtureBills()
{
    // The ids of the first two bills are above 2^53, so they would lose digits if they passed
    // through a double. The sign of transfee picks the column: 2 is written as a fee of 2.0, -3.5
    // as a coupon of 3.5, and 0 leaves both empty. Flag 1 and flag 2 each give one mark, and 3
    // gives both. The reimbursed mark shows for bill 4 (type 5) but not for bill 6 (type 0),
    // though both carry it.
    return {
        billOf(R"J({"id":170000000000012345,"type":0,"time":1700000000,"money":25,"category":{"id":9,"name":"餐饮"},
                   "remark":"lunch, with \"Bob\"","fromact":"现金","username":"Ann",
                   "extra":{"transfee":2,"flag":3},"images":["a/b.jpg","http://x.test/p.png"]})J"),
        billOf(R"J({"id":170000000000012346,"type":1,"time":1700000061,"money":12.5,"category":{"id":9,"name":"=SUM(A1)"},
                   "remark":"+1 bonus","fromact":"@bank","targetact":"-x","username":"-Bob",
                   "extra":{"transfee":-3.5,"flag":1,"curr":{"ss":"USD","sv":12.5,"ts":"CNY","tv":88.75}}})J"),
        billOf(R"J({"id":3,"type":2,"time":1700000000,"money":0.01,"remark":"line1\nline2","fromact":"A",
                   "targetact":"B","extra":{"flag":2}})J"),
        billOf(R"J({"id":4,"type":5,"time":1700000000,"money":1e21,"category":{"id":9,"name":"交通"},
                   "remark":"  padded  ","extra":{"baoxiaoed":1,"transfee":0}})J"),
        billOf(R"J({"id":5,"type":20,"time":1700000000,"money":1e-7,"category":{"id":9,"name":"餐饮"},"remark":"\r=cmd"})J"),
        billOf(R"J({"id":6,"type":0,"time":1700000000,"money":100,"remark":"\tTAB","extra":{"baoxiaoed":1}})J"),
        billOf(R"J({"id":7,"type":4,"time":1700000000,"money":-5,"remark":"say \"hi\"","images":[]})J"),
    };
}

// Written by hand from the column rules, not by the code under test.
const QByteArray kExpected = QByteArray(
    "DataId,时间,分类,类型,金额,币种,账户1,账户2,备注,已报销,手续费,优惠券,记账者,账单标记,账单图片\r\n"
    "kl170000000000012345,2023-11-15 06:13:20,餐饮,支出,25.0,CNY,现金,,\"lunch, with \"\"Bob\"\"\",,2.0,,Ann,"
    "不计收支&预算,\"https://img.kelora.invalid/a/b.jpg!webporigin,http://x.test/p.png\"\r\n"
    "kl170000000000012346,2023-11-15 06:14:21,'=SUM(A1),收入,12.5,USD,'@bank,'-x,'+1 bonus,,,3.5,'-Bob,不计收支,\r\n"
    "kl3,2023-11-15 06:13:20,其它,转账,0.01,CNY,A,B,\"line1\nline2\",,,,,不计预算,\r\n"
    "kl4,2023-11-15 06:13:20,交通,报销,1e+21,CNY,,,  padded  ,是,,,,,\r\n"
    "kl5,2023-11-15 06:13:20,餐饮,其它,1e-7,CNY,,,\"'\r=cmd\",,,,,,\r\n"
    "kl6,2023-11-15 06:13:20,其它,支出,100.0,CNY,,,'\tTAB,,,,,,\r\n"
    "kl7,2023-11-15 06:13:20,其它,债务-收款,-5.0,CNY,,,\"say \"\"hi\"\"\",,,,,,");
} // namespace

class TestCsv : public QObject {
    Q_OBJECT
private slots:
    void fixtureBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        auto exporter = ExportFactory::getExporter(path, QStringLiteral("CNY"));
        // The whole path is used here: factory, coroutine and file, not only the text builder.
        QVERIFY(QCoro::waitFor(exporter->startExport(fixtureBills())));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file must start with the title itself and not with a UTF-8 byte order mark.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        // The line break inside the third bill's remark splits too, but does so on both sides
        // alike.
        const QList<QByteArray> got = bytes.split('\n'), want = kExpected.split('\n');
        // Comparing line by line first makes a failure show the one line that differs. Stopping at
        // the shorter list keeps the index in range.
        for (int i = 0; i < qMin(got.size(), want.size()); ++i)
            QCOMPARE(QString::fromUtf8(got.at(i)), QString::fromUtf8(want.at(i)));
        // Catches what the loop cannot see, such as extra or missing lines at the end.
        QCOMPARE(bytes, kExpected);
    }

    // The currency code comes with the bill (another member's in a shared book): a code that
    // would start a formula is guarded like the other free-text cells.
    // The file is its owner's alone, whatever the umask would give.
    void exportIsForItsOwnerAlone()
    {
        // Under this umask a file created with the usual 0666 would end up as 0644, so 0600 can
        // only come from the exporter.
        const mode_t before = ::umask(022);
        // A failed QCOMPARE returns from the function early; the guard puts the old umask back in
        // that case as well.
        auto restore = qScopeGuard([before] { ::umask(before); });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        auto exporter = ExportFactory::getExporter(path, QStringLiteral("CNY"));
        QVERIFY(QCoro::waitFor(exporter->startExport(fixtureBills())));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask also keeps the set-id and sticky bits, so none of those may be set either.
        QCOMPARE(int(st.st_mode & 07777), 0600);
    }

    void currencyCellIsGuarded()
    {
        // No path is needed, since buildCsv only returns the bytes.
        const CsvExporter e(QString(), QStringLiteral("CNY"));
        const QByteArray csv = e.buildCsv({billOf(
            R"J({"id":8,"type":0,"time":1700000000,"money":1,"extra":{"curr":{"ss":"=HYPERLINK(1)","sv":1,"ts":"CNY","tv":7}}})J")});
        QCOMPARE(csv.split('\n').value(1),
                 QByteArray("kl8,2023-11-15 06:13:20,其它,支出,1.0,'=HYPERLINK(1),,,,,,,,,"));
    }

    void emptyListIsTitleRowOnly()
    {
        const CsvExporter e(QString(), QStringLiteral("CNY"));
        // Even the title row gets no line break when nothing follows it.
        QCOMPARE(e.buildCsv({}),
                 QByteArray("DataId,时间,分类,类型,金额,币种,账户1,账户2,备注,已报销,手续费,优惠券,记账者,账单标记,账单图片"));
    }

    // Qt Test runs categoryCell() once for each row added here.
    void categoryCell_data()
    {
        QTest::addColumn<QByteArray>("bill");
        QTest::addColumn<QString>("cell");
        QTest::newRow("named") << QByteArray(R"J({"id":1,"category":{"id":9,"name":"餐饮"}})J")
                               << QStringLiteral("餐饮");
        QTest::newRow("no category") << QByteArray(R"J({"id":1})J") << QStringLiteral("其它");
        // Not the same as no category at all: the default title stands in only when the category
        // is absent, while a nameless one gives an empty cell.
        QTest::newRow("category without a name")
            << QByteArray(R"J({"id":1,"category":{"id":9}})J") << QString();
    }
    void categoryCell()
    {
        QFETCH(QByteArray, bill);
        QFETCH(QString, cell);
        const CsvExporter e(QString(), QStringLiteral("CNY"));
        QCOMPARE(e.parseData(billOf(bill.constData())).at(2), cell);
    }

    void baseCurrencyForBillsWithout()
    {
        const CsvExporter e(QString(), QStringLiteral("EUR"));
        // The bill has a currency block but no code in it, so cell 5 falls back to the currency
        // given to the exporter.
        QCOMPARE(e.parseData(billOf(R"J({"id":1,"type":0,"time":0,"money":1,"extra":{"curr":{"sv":1}}})J")).at(5),
                 QStringLiteral("EUR"));
    }

    void typeTitles_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("title");
        // 8 and 20 share the title for other kinds, which is also what a number without a title of
        // its own gets.
        const QList<QPair<int, const char *>> rows = {{0, "支出"},  {1, "收入"},  {2, "转账"},
                                                      {3, "还款"},  {4, "债务-收款"}, {5, "报销"},
                                                      {6, "债务-借入"}, {7, "债务-借出"}, {8, "其它"},
                                                      {9, "债务-还款"}, {10, "债务-利息支出"},
                                                      {11, "债务-利息收入"}, {20, "其它"}};
        // The row is named after the type number, so a failure tells which type it was.
        for (const auto &r : rows)
            QTest::addRow("%d", r.first) << r.first << QString::fromUtf8(r.second);
    }
    void typeTitles()
    {
        QFETCH(int, type);
        QFETCH(QString, title);
        Bill b = billOf(R"J({"id":1,"time":0,"money":1,"category":{"id":9,"name":"餐饮"}})J");
        // Set on the bean because the JSON leaves the type out; one bill text then serves all
        // rows.
        b.type = type;
        QCOMPARE(CsvExporter(QString(), QStringLiteral("CNY")).parseData(b).at(3), title);
    }

    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Whole numbers keep one decimal, so 25 is written as 25.0.
        QTest::newRow("whole") << 25.0 << "25.0";
        QTest::newRow("half") << 12.5 << "12.5";
        QTest::newRow("cent") << 0.01 << "0.01";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative") << -3.25 << "-3.25";
        // The sum is not exactly 0.3 in binary, and the digits needed to read back the same double
        // must all be written.
        QTest::newRow("binary tail") << 0.1 + 0.2 << "0.30000000000000004";
        // Plain notation still holds at 1e20 and at 1e-6; from 1e21 up and at 1e-7 the exponent
        // form takes over, without a padded exponent and without ".0" after a whole mantissa.
        QTest::newRow("large fixed") << 1e20 << "100000000000000000000.0";
        QTest::newRow("1e21") << 1e21 << "1e+21";
        QTest::newRow("mantissa") << 1.5e22 << "1.5e+22";
        QTest::newRow("1e-6") << 1e-6 << "0.000001";
        QTest::newRow("1e-7") << 1e-7 << "1e-7";
        QTest::newRow("small mantissa") << -2.5e-8 << "-2.5e-8";
        QTest::newRow("many digits") << 1234567.891 << "1234567.891";
    }
    void numbers()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(CsvExporter::numberText(value), text);
    }

    void cells_data()
    {
        QTest::addColumn<QString>("cell");
        // True for free text, which is guarded against formulas; false for number columns, which
        // are not.
        QTest::addColumn<bool>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("plain") << "a b" << true << QByteArray("a b");
        QTest::newRow("blanks kept") << " a " << true << QByteArray(" a ");
        QTest::newRow("comma") << "a,b" << true << QByteArray("\"a,b\"");
        // A quote inside the cell is doubled and the whole cell is put in quotes.
        QTest::newRow("quote") << "a\"b" << true << QByteArray("\"a\"\"b\"");
        QTest::newRow("cr") << "a\rb" << true << QByteArray("\"a\rb\"");
        QTest::newRow("lf") << "a\nb" << true << QByteArray("\"a\nb\"");
        QTest::newRow("formula =") << "=1+1" << true << QByteArray("'=1+1");
        // The apostrophe goes in before the quoting, so it stands inside the quotes.
        QTest::newRow("formula + quoted") << "+a,b" << true << QByteArray("\"'+a,b\"");
        QTest::newRow("formula @") << "@x" << true << QByteArray("'@x");
        // A leading tab is guarded as well, but a tab alone does not call for quotes.
        QTest::newRow("formula tab") << "\tx" << true << QByteArray("'\tx");
        // A guard here would turn a negative amount into text.
        QTest::newRow("number column") << "-5.0" << false << QByteArray("-5.0");
        QTest::newRow("unicode") << "咖啡" << true << QByteArray("咖啡");
        // Blanks before a formula character, and the fullwidth forms a spreadsheet reads alike.
        QTest::newRow("blank before =") << " =1+1" << true << QByteArray("' =1+1");
        // The guard looks past the blanks to the minus sign, yet the blanks themselves are written
        // unchanged.
        QTest::newRow("blanks before -") << "  -2" << true << QByteArray("'  -2");
        QTest::newRow("ideographic blank before @") << "\u3000@x" << true << QByteArray("'\u3000@x");
        QTest::newRow("fullwidth =") << "＝1+1" << true << QByteArray("'＝1+1");
        QTest::newRow("fullwidth +") << "＋1" << true << QByteArray("'＋1");
        QTest::newRow("fullwidth -") << "－1" << true << QByteArray("'－1");
        QTest::newRow("fullwidth @") << "＠x" << true << QByteArray("'＠x");
        QTest::newRow("blank before fullwidth =") << " ＝1" << true << QByteArray("' ＝1");
        QTest::newRow("fullwidth in a number column") << "＝1" << false << QByteArray("＝1");
        // Control characters from the server are dropped; tab and line breaks stay.
        QTest::newRow("NUL and ESC") << QStringLiteral("a\0b\x1b[31mc") << true << QByteArray("ab[31mc");
        // QStringLiteral takes its length from the literal, so a NUL as in the row above stays
        // part of the input instead of ending it.
        QTest::newRow("DEL and C1") << QStringLiteral("a\x7f\u0085b\u009bc") << true << QByteArray("abc");
        // The control characters have to go before the formula check; otherwise they would hide
        // the equals sign that ends up first in the cell.
        QTest::newRow("control before =") << QStringLiteral("\x01\x02=1") << true << QByteArray("'=1");
        // The dropping applies to number columns too, though the guard does not.
        QTest::newRow("control in a number column") << QStringLiteral("1\x07") << false << QByteArray("1");
        QTest::newRow("tab inside") << "a\tb" << true << QByteArray("a\tb");
    }
    void cells()
    {
        QFETCH(QString, cell);
        QFETCH(bool, text);
        QFETCH(QByteArray, written);
        // appendCell adds to the end of a buffer; starting empty leaves just the one cell, with no
        // separator.
        QByteArray out;
        CsvExporter::appendCell(out, cell, text);
        QCOMPARE(out, written);
    }

    void flagsAndPictures()
    {
        // Missing flags, missing pictures and an empty picture list all give an empty cell, while
        // a complete URL is passed on without any change.
        QCOMPARE(CsvExporter::parseBillFlag(std::nullopt), QString());
        QCOMPARE(CsvExporter::parseRealImageUrls(std::nullopt), QString());
        QCOMPARE(CsvExporter::parseRealImageUrls(QList<QString>{}), QString());
        QCOMPARE(CsvExporter::parseRealImageUrls(QList<QString>{QStringLiteral("https://a/x")}), QStringLiteral("https://a/x"));
    }

    void fileNames()
    {
        // 2023-11-15 06:13:20 in Shanghai.
        QCOMPARE(export_file::fileName(1700000000), QStringLiteral("Kelora_2023-11-15-06-13.csv"));
        QTemporaryDir dir;
        const QString first = export_file::uniquePath(dir.path(), 1700000000);
        QCOMPARE(first, dir.path() + QStringLiteral("/Kelora_2023-11-15-06-13.csv"));
        // uniquePath only picks a name, so the file has to be created here for the next call to
        // find it taken.
        QVERIFY(QFile(first).open(QIODevice::WriteOnly));
        // 30 seconds later is still 06:13 in Shanghai, and the name goes down to the minute only.
        // The clash gives _2, and once that exists too, _3.
        const QString second = export_file::uniquePath(dir.path(), 1700000030);
        QCOMPARE(second, dir.path() + QStringLiteral("/Kelora_2023-11-15-06-13_2.csv"));
        QVERIFY(QFile(second).open(QIODevice::WriteOnly));
        QCOMPARE(export_file::uniquePath(dir.path(), 1700000030), dir.path() + QStringLiteral("/Kelora_2023-11-15-06-13_3.csv"));
    }

    void downloadsFolderFollowsUserDirs()
    {
        // The user-dirs file is written to this folder, so the variable has to be set when the
        // test runs.
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        const QString target = QDir::home().filePath(QStringLiteral("MyDownloads"));
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/MyDownloads\"\n");
        // Closing flushes the text to disk before the lookup reads it.
        dirs.close();
        QCOMPARE(export_file::getFileSaveDirectory(), target);
        // The test does not create this folder itself; the lookup is expected to leave it in
        // place.
        QVERIFY(QDir(target).exists());
        // Removed so that later tests do not pick up this setting.
        dirs.remove();
    }

    void writeFailureThrowsAndLeavesNoFile()
    {
        QTemporaryDir dir;
        // The folder "missing" is never created, so opening the file has to fail.
        const QString path = dir.filePath(QStringLiteral("missing/out.csv"));
        auto exporter = ExportFactory::getExporter(path, QStringLiteral("CNY"));
        // The error comes out of the awaited export (caught inside the coroutine: a nested loop
        // left by an exception would never end).
        const QString error = QCoro::waitFor([](CsvExporter *e) -> QCoro::Task<QString> {
            try {
                co_await e->startExport(fixtureBills());
            } catch (const ExportError &err) {
                co_return QString::fromUtf8(err.what());
            }
            // Reached only if the export did not throw; the empty text then fails the prefix check
            // below.
            co_return QString();
        }(exporter.get()));
        // Only the start of the message is fixed, and the full text is printed if it differs.
        QVERIFY2(error.startsWith(QLatin1String("cannot create")), qPrintable(error));
        QVERIFY(!QFile::exists(path));
    }
};

KELORA_TEST_MAIN(TestCsv)
#include "tst_csv.moc"
