/*
 * Pins down the keypad's arithmetic and editing rules. Most tests turn characters into cell codes,
 * feed them to CalculatePanelState::onCellTap and read the outcome from the expression, the change
 * callback, the save callback or a toast. The function that evaluates a text is also tested alone,
 * and one test clicks a shown panel. Setup replaces the money locale, the toast sink and the
 * monotonic clock for the whole run, so a test that changes the locale has to put it back.
 */
#include "common/TestMain.h"
#include "core/UiSeams.h"
#include "ui/base/Monotonic.h"
#include "ui/bill/CalculatePanel.h"
#include "common/bill/EditorFixtures.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QKeyEvent>
#include <QScopeGuard>

class TestKeypad : public QObject {
    Q_OBJECT
    QStringList toasts;
    // Milliseconds reported by the replaced monotonic clock. It stands still unless a test adds to
    // it, so the debounce is tested without real waiting.
    qint64 clockMs = 1000;

private slots:
    void initTestCase()
    {
        KLMoneyFormatter::useLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        seams::setToastSink([this](const QString &m, bool) { toasts << m; });
        monotonic::setSourceForTest([this] { return clockMs; });
    }

    void calculateValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("lone minus") << "-" << 0.0;
        // A result below zero is cut off: 3 - 5 = -2 reads as 0.
        QTest::newRow("negative clamps") << "3-5" << 0.0;
        QTest::newRow("trailing plus") << "12+" << 12.0;
        QTest::newRow("sum") << "1.5+2.25" << 3.75;
        // The grouping comma is ignored and the dangling plus adds nothing, which leaves 1234.5.
        QTest::newRow("grouped") << "1,234.5+" << 1234.5;
        QTest::newRow("leading zero") << "12+05" << 17.0;
        QTest::newRow("garbage piece") << "abc" << 0.0;
        QTest::newRow("sum in cents") << "12.34+5.67" << 18.01;
        // Plain doubles give 0.19999999999999998 for this and 0.30000000000000004 for 0.1 + 0.2,
        // so both rows fail unless the sum is brought back to the cent.
        QTest::newRow("difference in cents") << "0.3-0.1" << 0.2;
        QTest::newRow("sum of tenths") << "0.1+0.2" << 0.3;
    }
    // Compares texts of 17 significant digits, which tell any two doubles apart. QCOMPARE on the
    // doubles themselves is fuzzy and would let a near miss pass.
    void calculateValue()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // Exactly the amount: a near miss is stored as it is and no longer matches "18.01".
        QCOMPARE(QString::number(CalculatePanelState::calculateValue(text), 'g', 17),
                 QString::number(value, 'g', 17));
    }

    // After an operator the first amount is written back by the locale's number format; whatever
    // that locale's digits, the text must keep reading as the amount it shows.
    void operatorInEveryLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<double>("value");
        // Egyptian Arabic and Bengali write numbers with digits of their own, and German swaps the
        // roles of comma and period, so a text written by the locale's rules could be misread.
        for (const char *name : {"ar_EG", "bn_BD", "de_DE", "zh_CN", "en_US"}) {
            QTest::addRow("%s, whole", name) << name << "12+3" << 15.0;
            QTest::addRow("%s, decimals", name) << name << "1234.5+" << 1234.5;
            // The second operator first works out 1234.5 + 1.25 = 1235.75, then writes that result
            // back with the minus behind it.
            QTest::addRow("%s, second operator", name) << name << "1234.5+1.25-" << 1235.75;
            // The plus rewrites the 12, the backspace takes the plus away and the 5 joins what is
            // left: 125.
            QTest::addRow("%s, operator erased", name) << name << "12+<5" << 125.0;
        }
    }
    void operatorInEveryLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, keys);
        QFETCH(double, value);
        KLMoneyFormatter::useLocale(QLocale(locale));
        // The money locale is global, and a failed check returns early, so a guard restores it.
        const auto restore = qScopeGuard(
            [] { KLMoneyFormatter::useLocale(QLocale(QLocale::English, QLocale::UnitedStates)); });
        QList<double> reported;
        CalculatePanelState s({}, [&](double v, const QString &) { reported << v; });
        for (QChar c : keys)
            s.onCellTap(editor_fixtures::codeOf(c));
        QCOMPARE(CalculatePanelState::calculateValue(s.expression()), value);
        // The last reported value has to agree with the text, or the editor would show one amount
        // and hold another.
        QCOMPARE(reported.value(reported.size() - 1), value);
        // isDigit() is true for the digits of other scripts too, so the code point is what proves
        // them to be ASCII.
        for (QChar c : s.expression())
            QVERIFY2(!c.isDigit() || c.unicode() < 0x80, qPrintable(s.expression()));
    }

    void presses_data()
    {
        // In the keys, '<' is backspace and 'S' is save. The toast column holds the first message
        // expected, and an empty one means that no message may appear.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toast");
        QTest::newRow("two decimals") << "12.5" << "3" << "12.53" << "";
        QTest::newRow("third decimal refused") << "12.53" << "4" << "12.53" << "最多2位小数";
        QTest::newRow("ninth digit refused") << "12345678" << "9" << "12345678" << "数字长度不能超过8位";
        // Eight integer digits leave no room for decimals: the separator is taken, a digit after it is not.
        QTest::newRow("eight digits, separator, digit refused") << "12345678" << ".5" << "12345678." << "数字长度不能超过8位";
        QTest::newRow("eight digits typed from zero") << "0" << "12345678.5" << "12345678." << "数字长度不能超过8位";
        QTest::newRow("eight nines and decimals") << "0" << "99999999.99" << "99999999." << "数字长度不能超过8位";
        // The plus turns the amount into 12,345,678+ and the backspace leaves the commas in place.
        // They do not count towards the eight digits: the separator is still taken, the 5 is not.
        QTest::newRow("eight grouped digits") << "12345678" << "+<.5" << "12,345,678." << "数字长度不能超过8位";
        QTest::newRow("second operand of eight digits") << "1+12345678" << ".5" << "1+12345678." << "数字长度不能超过8位";
        // A loaded amount may be longer than one that can be typed. It is kept, but takes no
        // further digit.
        QTest::newRow("loaded eight digits with decimals") << "12345678.5" << "0" << "12345678.5" << "数字长度不能超过8位";
        QTest::newRow("largest amount") << "0" << "9999999.99" << "9999999.99" << "";
        QTest::newRow("largest amount, third decimal") << "9999999.99" << "9" << "9999999.99" << "最多2位小数";
        QTest::newRow("second operand of seven digits and decimals") << "1+" << "1234567.25" << "1+1234567.25" << "";
        // The zeros typed after the separator stay: the keys reach 0.00, and the 1 is refused as a
        // third decimal.
        QTest::newRow("typed zero decimals kept") << "0" << ".001" << "0.00" << "最多2位小数";
        QTest::newRow("typed small decimals kept") << "0" << ".0099" << "0.00" << "最多2位小数";
        QTest::newRow("typed 0.0 then digit") << "0" << ".01" << "0.01" << "";
        QTest::newRow("zero then zero") << "0" << "0" << "0" << "";
        QTest::newRow("zero then seven") << "0" << "7" << "7" << "";
        QTest::newRow("zero then separator") << "0" << "." << "0." << "";
        QTest::newRow("second separator") << "1.2" << "." << "1.2" << "";
        QTest::newRow("operator") << "12" << "+" << "12+" << "";
        QTest::newRow("operator again") << "12" << "++" << "12+" << "";
        QTest::newRow("operator replaced") << "12" << "+-" << "12-" << "";
        QTest::newRow("second operand") << "12+" << "05" << "12+05" << "";
        QTest::newRow("second operator evaluates") << "12+3" << "-" << "15-" << "";
        // 5 - 8 = -3 is cut to 0, and the new operator is dropped: the text is 0 and not 0+.
        QTest::newRow("negative gives zero") << "5-8" << "+" << "0" << "";
        QTest::newRow("grouping") << "1234.5" << "+" << "1,234.5+" << "";
        QTest::newRow("digit after erased operator") << "1234" << "+<5" << "12345" << "";
        // A separator that opens an operand gets a zero in front of it.
        QTest::newRow("separator in second operand") << "3+" << "." << "3+0." << "";
        QTest::newRow("second operand decimals") << "3+1.25" << "1" << "3+1.25" << "最多2位小数";
        QTest::newRow("backspace") << "12" << "<<<" << "0" << "";
        // Loaded through setValue, 0.00 is only a hint and the first digit replaces it. The rows
        // that type the same text keep it.
        QTest::newRow("empty-money hint") << "0.00" << "5" << "5" << "";
        QTest::newRow("save resets") << "12" << "S" << "0" << "";
    }
    void presses()
    {
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(QString, toast);
        toasts.clear();
        CalculatePanelState s({}, {});
        s.setValue(start);
        for (QChar c : keys)
            s.onCellTap(editor_fixtures::codeOf(c));
        QCOMPARE(s.expression(), text);
        // value(0) is an empty string when no toast came, which matches the rows that expect none.
        QCOMPARE(toasts.value(0), toast);
    }

    // What the keypad hands to the editor is what the person typed, never a replaced amount.
    void savesWhatWasTyped_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<double>("saved");
        // Typing stops at 0.00 because the third decimal is refused, so 0 is saved and nothing is
        // rounded up to 0.01.
        QTest::newRow("0.001") << "0.001S" << 0.0;
        QTest::newRow("0.0099") << "0.0099S" << 0.0;
        QTest::newRow("0.01") << "0.01S" << 0.01;
        QTest::newRow("9999999.99") << "9999999.99S" << 9999999.99;
        // Both nines behind the separator are refused, which leaves 99999999.
        QTest::newRow("99999999 and refused decimals") << "99999999.99S" << 99999999.0;
    }
    void savesWhatWasTyped()
    {
        QFETCH(QString, keys);
        QFETCH(double, saved);
        QList<double> values;
        CalculatePanelState s([&](bool, double v) { values << v; }, {});
        for (QChar c : keys)
            s.onCellTap(editor_fixtures::codeOf(c));
        // Comparing the whole list also proves that the save callback ran exactly once.
        QCOMPARE(values, QList<double>{saved});
    }

    void reportsEveryChange()
    {
        QList<QPair<double, QString>> seen;
        CalculatePanelState s({}, [&](double v, const QString &t) { seen.append({v, t}); });
        s.setValue(QStringLiteral("0.00"));
        s.onCellTap(CalculatePanelState::kBackspace);  // the hint became "0": nothing to erase
        // Neither loading a value nor a backspace with nothing to erase is reported.
        QVERIFY(seen.isEmpty());
        s.onCellTap(editor_fixtures::codeOf(QLatin1Char('0')));  // unchanged text is still reported
        QCOMPARE(seen.size(), 1);
        s.setValue(QStringLiteral("1.5"));
        s.onCellTap(CalculatePanelState::kSeparator);
        // The second separator is refused, but the tap still reports the unchanged value and text.
        QCOMPARE(seen.last(), qMakePair(1.5, QStringLiteral("1.5")));
        s.onLongPressDelete();
        QCOMPARE(seen.last(), qMakePair(0.0, QStringLiteral("0")));
    }

    // The second tap comes 200 ms after the first and is dropped. The third comes 501 ms after the
    // first, 301 ms after the dropped one, and counts. Plain saves have no such delay: two at the
    // same instant give two callbacks.
    void saveAgainDebounced()
    {
        QList<QPair<bool, double>> saves;
        CalculatePanelState s([&](bool again, double v) { saves.append({again, v}); }, {});
        s.setValue(QStringLiteral("12+3"));
        s.onCellTap(CalculatePanelState::kSaveAgain);
        clockMs += 200;
        s.onCellTap(CalculatePanelState::kSaveAgain);
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves[0], qMakePair(true, 15.0));
        clockMs += 301;
        s.onCellTap(CalculatePanelState::kSaveAgain);
        QCOMPARE(saves.size(), 2);
        s.onCellTap(CalculatePanelState::kSave);
        s.onCellTap(CalculatePanelState::kSave);
        QCOMPARE(saves.size(), 4);
        // Each save resets the text to 0, so only the first one carries 12 + 3 = 15.
        QCOMPARE(saves.last(), qMakePair(false, 0.0));
        s.setCanSaveAgain(false);
        clockMs += 1000;
        // The clock has moved on by a second, so it is the switched-off flag and not the debounce
        // that stops this tap.
        s.onCellTap(CalculatePanelState::kSaveAgain);
        QCOMPARE(saves.size(), 4);
    }

    void hardwareKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<int>("code");
        // Codes number the cells and are not the digits themselves: 0 is cell 13 and 9 is cell 10.
        // A code of -1 leaves the key to others.
        QTest::newRow("0") << int(Qt::Key_0) << "0" << false << 13;
        QTest::newRow("5 on the pad") << int(Qt::Key_5) << "5" << true << 5;
        QTest::newRow("9") << int(Qt::Key_9) << "9" << false << 10;
        QTest::newRow("pad equal adds") << int(Qt::Key_Equal) << "=" << true << 11;
        QTest::newRow("main-row equal") << int(Qt::Key_Equal) << "=" << false << -1;
        QTest::newRow("plus") << int(Qt::Key_Plus) << "+" << false << 11;
        QTest::newRow("minus") << int(Qt::Key_Minus) << "-" << false << 7;
        QTest::newRow("period") << int(Qt::Key_Period) << "." << false << 14;
        QTest::newRow("pad decimal") << int(Qt::Key_Period) << "." << true << 14;
        // Layouts with a decimal comma (German among them) send it from the number-pad key.
        QTest::newRow("pad decimal comma") << int(Qt::Key_Comma) << "," << true << 14;
        QTest::newRow("main-row comma") << int(Qt::Key_Comma) << "," << false << -1;
        // There is no Qt key for this character, so only its text can identify it.
        QTest::newRow("ideographic full stop") << int(Qt::Key_unknown) << QString(QChar(0x3002)) << false << 14;
        QTest::newRow("enter") << int(Qt::Key_Return) << "\r" << false << 15;
        QTest::newRow("pad enter") << int(Qt::Key_Enter) << "\r" << true << 15;
        QTest::newRow("delete") << int(Qt::Key_Delete) << "" << false << 3;
        QTest::newRow("letter") << int(Qt::Key_A) << "a" << false << -1;
    }
    void hardwareKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(bool, keypad);
        QFETCH(int, code);
        QCOMPARE(CalculatePanelState::codeForKey(key, text, keypad), code);
        CalculatePanelState s({}, {});
        QVERIFY(!s.onKeyboardInput(key, text, keypad, false));  // a release never counts
        // A press is accepted exactly when a code was found for it, so unknown keys can travel on.
        QCOMPARE(s.onKeyboardInput(key, text, keypad, true), code >= 0);
    }

    void panelClicks()
    {
        QList<QPair<bool, double>> saves;
        QString last;
        CalculatePanel panel([&](bool again, double v) { saves.append({again, v}); },
                             [&](double, const QString &t) { last = t; }, false, 0);
        panel.resize(400, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Cells 0, 13, the separator and 4 type 1, 0, the point and 4, which makes 10.4.
        for (int code : {0, 13, int(CalculatePanelState::kSeparator), 4})
            QTest::mouseClick(panel.cell(code), Qt::LeftButton);
        QCOMPARE(last, QStringLiteral("10.4"));
        QVERIFY(!panel.cell(CalculatePanelState::kSaveAgain)->isEnabled());
        // A click on the disabled cell must not get through as a save.
        QTest::mouseClick(panel.cell(CalculatePanelState::kSaveAgain), Qt::LeftButton);
        QVERIFY(saves.isEmpty());
        QTest::mouseClick(panel.cell(CalculatePanelState::kSave), Qt::LeftButton);
        QCOMPARE(saves.value(0), qMakePair(false, 10.4));
        QCOMPARE(panel.state().expression(), QStringLiteral("0"));
    }
};

KELORA_WIDGET_TEST_MAIN(TestKeypad)
#include "tst_keypad.moc"
