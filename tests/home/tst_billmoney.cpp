// Money texts of bill rows and previews: net amounts, fee and coupon, refunds, reimbursement,
// converted amounts and the real-amount line.
#include "common/TestMain.h"
#include "common/home/HomeFixtures.h"
#include "core/kv/KV.h"
#include "texts/S.h"
#include "ui/common/billrow/BillMoney.h"

// Pins the texts that BillDataHelper::getDisplayMoney and BillViewHelper::getBillMoney produce for
// a bill. Each case builds a Bill with homefix::bill, adds a fee or coupon, refund, reimbursement
// or currency extra, and compares the finished strings. The table-driven displayMoney asks for the
// same bill twice, with and without the real-amount line. The expected strings are Chinese
// literals, so they depend on the names loaded in initTestCase.
class TestBillMoney : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        KV::init();
        // Loads the zh names that the literals are compared with; under another language the
        // labels would differ.
        S::loadName(QStringLiteral("zh"));
    }

    void displayMoney_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<double>("money");
        QTest::addColumn<double>("transfee");
        QTest::addColumn<double>("refund");
        QTest::addColumn<QString>("moneyText");
        QTest::addColumn<QString>("totalText");
        QTest::addColumn<qint64>("moneyType");
        QTest::addColumn<QStringList>("linesWithReal");
        // The total adds the fee to the bill's own amount: 98 + 2 = 100.
        QTest::newRow("fee") << qint64(0) << 98.0 << 2.0 << 0.0 << "-98.00" << "-100.00" << qint64(0)
                             << QStringList{"手续费2.00", "实际支出98.00"};
        // A negative transfee is a coupon. Its line shows 5.00 without a sign, and the total adds
        // its size: 45 + 5 = 50.
        QTest::newRow("coupon") << qint64(0) << 45.0 << -5.0 << 0.0 << "-45.00" << "-50.00" << qint64(0)
                                << QStringList{"优惠5.00", "实际支出45.00"};
        // 100 - 100 leaves zero, which keeps the minus sign and type 0. The total ignores refunds.
        QTest::newRow("full refund") << qint64(0) << 100.0 << 0.0 << 100.0 << "-0.00" << "-100.00" << qint64(0)
                                     << QStringList{"已全额退款", "实际支出0.00"};
        // 100 - 120 falls below zero, so the bill turns into income of 20.00 with moneyType 1,
        // while the total still shows the original spending.
        QTest::newRow("refund above amount") << qint64(0) << 100.0 << 0.0 << 120.0 << "+20.00" << "-100.00" << qint64(1)
                                             << QStringList{"已退款120.00", "实际收入20.00"};
        // With neither fee nor refund there is no extra line at all, not even the real amount.
        QTest::newRow("plain income") << qint64(1) << 12.5 << 0.0 << 0.0 << "+12.50" << "+12.50" << qint64(1)
                                      << QStringList{};
        // Type 2 texts carry no sign; the total is 500 + 3.
        QTest::newRow("transfer fee") << qint64(2) << 500.0 << 3.0 << 0.0 << "500.00" << "503.00" << qint64(2)
                                      << QStringList{"手续费3.00", "实际转出500.00"};
        QTest::newRow("debt with fee has an empty label") << qint64(6) << 100.0 << 1.0 << 0.0 << "100.00" << "101.00"
                                                          << qint64(6) << QStringList{"手续费1.00", "100.00"};
    }

    void displayMoney()
    {
        QFETCH(qint64, type);
        QFETCH(double, money);
        QFETCH(double, transfee);
        QFETCH(double, refund);
        QFETCH(QString, moneyText);
        QFETCH(QString, totalText);
        QFETCH(qint64, moneyType);
        QFETCH(QStringList, linesWithReal);
        Bill b = homefix::bill(1, type, money, homefix::at(2024, 5, 1));
        if (transfee != 0)
            b.setFeeOrCoupon(transfee);
        if (refund > 0) {
            // Starts from the extra the bill may already have, so adding a refund drops nothing
            // stored there.
            BillExtra ex = b.extra.value_or(BillExtra());
            ex.refundExtras = std::vector<std::pair<qint64, double>>{{2, refund}};
            b.extra = ex;
        }
        const BillMoneyItems items = BillDataHelper::getDisplayMoney(b, true);
        QCOMPARE(items.moneyText, moneyText);
        QCOMPARE(items.totalText, totalText);
        QCOMPARE(items.moneyType, moneyType);
        QCOMPARE(items.extraLines, linesWithReal);
        // Rows leave the real-amount line out.
        const BillMoneyItems row = BillDataHelper::getDisplayMoney(b, false);
        // One line fewer than with the real amount: two lines become one. qMax covers the row
        // without lines, where 0 - 1 would give -1.
        QCOMPARE(row.extraLines.size(), qMax(0, int(linesWithReal.size()) - 1));
    }

    void refundLineBeforeFeeLine()
    {
        Bill b = homefix::bill(1, 0, 100, homefix::at(2024, 5, 1));
        b.setFeeOrCoupon(2);
        // Relies on setFeeOrCoupon having created the extra; dereferencing an empty optional would
        // be undefined.
        BillExtra ex = *b.extra;
        ex.refundExtras = std::vector<std::pair<qint64, double>>{{2, 10.0}};
        b.extra = ex;
        // Without the second argument the real-amount line is left out, so two lines are expected.
        const BillMoneyItems items = BillDataHelper::getDisplayMoney(b);
        QCOMPARE(items.extraLines, (QStringList{"已退款10.00", "手续费2.00"}));
    }

    // The second part of the pair is an optional run: the fee in brackets, else the descinfo text,
    // else nothing.
    void detailRun()
    {
        Bill b = homefix::bill(1, 0, 98, homefix::at(2024, 5, 1));
        b.setFeeOrCoupon(2);
        QCOMPARE(BillViewHelper::getBillMoney(b).second->text, QStringLiteral("(手续费2.00)"));
        Bill plain = homefix::bill(2, 0, 10, homefix::at(2024, 5, 1));
        plain.descinfo = QStringLiteral("现金");
        QCOMPARE(BillViewHelper::getBillMoney(plain).second->text, QStringLiteral("现金"));
        plain.descinfo.reset();
        QVERIFY(!BillViewHelper::getBillMoney(plain).second.has_value());
    }

    // The reimbursed sum comes first and the bill's amount after a slash. 300 against 260 shows
    // that the sum is not capped at the amount.
    void reimbursedShare()
    {
        Bill b = homefix::bill(1, 5, 260, homefix::at(2024, 5, 1));
        b.markBaoxiao(nullptr, std::nullopt, 300.0);
        const auto runs = BillViewHelper::getBillMoney(b);
        QCOMPARE(runs.first.size(), 2);
        QCOMPARE(runs.first[0].text, QStringLiteral("300.00"));
        QCOMPARE(runs.first[1].text, QStringLiteral("/260.00"));
    }

    void convertedText_data()
    {
        QTest::addColumn<QString>("bs");
        QTest::addColumn<QString>("ts");
        QTest::addColumn<double>("tv");
        QTest::addColumn<QString>("expected");
        // A base equal to the source needs no conversion of its own, so the target's 72 is shown,
        // not the base value 70.
        QTest::newRow("base is source, target set") << "USD" << "CNY" << 72.0 << "≈-¥72.00";
        QTest::newRow("base is source, no target") << "USD" << "" << 0.0 << "";
        // The base differs from the source, so the base value 70 is shown even without a target.
        QTest::newRow("base differs") << "CNY" << "" << 0.0 << "≈-¥70.00";
    }

    void convertedText()
    {
        QFETCH(QString, bs);
        QFETCH(QString, ts);
        QFETCH(double, tv);
        QFETCH(QString, expected);
        Bill b = homefix::bill(1, 0, 70, homefix::at(2024, 5, 1));
        CurrencyExtra c;
        c.ss = QStringLiteral("USD");
        c.sv = 10.0;
        c.bs = bs;
        c.bv = 70.0;
        // ts and tv stay unset for an empty column, which is not the same as storing an empty
        // code.
        if (!ts.isEmpty()) {
            c.ts = ts;
            c.tv = tv;
        }
        b.setCurrencyExtra(c);
        const BillMoneyItems items = BillDataHelper::getDisplayMoney(b);
        // A missing text and an empty one count as equal here.
        QCOMPARE(items.convertedText.value_or(QString()), expected);
        // The main amount is the 10.00 in the source currency, although the bill's money is 70.
        QVERIFY(items.moneyText.endsWith(QStringLiteral("10.00")));
    }
};

KELORA_WIDGET_TEST_MAIN(TestBillMoney)
#include "tst_billmoney.moc"
