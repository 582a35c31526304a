/*
 * Opens dialogs, the loading spinner and toasts in a real window, drives them with simulated
 * clicks and keys, and checks how many overlays are open, which callbacks ran and where the focus
 * is. The KV set-up, the Chinese texts and the toast sink are shared by the whole run, while each
 * test or data row gets a new window, so overlays and focus do not carry over. Parts of a dialog
 * are found by object name, so renaming one of those objects breaks the tests here.
 */
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/WidgetFinders.h"
#include "core/UiSeams.h"
#include "core/kv/KV.h"
#include "texts/S.h"
#include "ui/base/BasePage.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/ToastLayer.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/dialog/KLTextArea.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>

class TestDialogs : public QObject {
    Q_OBJECT
private:
    // Made in init() and deleted in cleanup() around each test, so nothing opened on it may be
    // used in a later one.
    HomeWindow *w = nullptr;
    // Filled by the sink set in initTestCase() and emptied in init(), so a test sees only its own
    // messages.
    QStringList toasts;

    // Gives null when the overlay has no such button, which withoutCancelAndNotDismissible()
    // relies on.
    KitButton *button(Overlay *o, const char *name) { return o->findChild<KitButton *>(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        KV::init();
        // The expected captions and messages are Chinese, so this has to come before the first
        // dialog is built.
        S::loadName(QStringLiteral("zh"));
        seams::setToastSink([this](const QString &m, bool) { toasts << m; });
    }
    void init()
    {
        toasts.clear();
        w = shots::pageWindow(800, 600);
        // Sizes, focus and grabbed pixels mean little until the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    void cleanup() { delete w; }

    void confirmClosesFirstThenRuns()
    {
        // Starts at -1 so that a callback that never ran cannot pass for one that saw 0 overlays.
        // Reading 0 inside the callback proves that the dialog is gone first, so the callback may
        // open another one.
        int overlaysDuringCallback = -1;
        bool cancelled = false;
        platform_utils::DialogReactArgs args;
        args.confirmCallback = [&] { overlaysDuringCallback = w->overlayCount(); };
        args.cancelCallback = [&] { cancelled = true; };
        Overlay *o = platform_utils::showDialogReact(w, QStringLiteral("删除"), QStringLiteral("确定删除吗？"), args);
        QVERIFY(button(o, "dialogCancel"));
        QCOMPARE(button(o, "dialogConfirm")->text(), QStringLiteral("确定"));
        QTest::mouseClick(button(o, "dialogConfirm"), Qt::LeftButton);
        QCOMPARE(overlaysDuringCallback, 0);
        QVERIFY(!cancelled);
    }

    void enterConfirms()
    {
        int confirms = 0;
        platform_utils::DialogReactArgs args;
        args.confirmCallback = [&] { ++confirms; };
        Overlay *o = platform_utils::showDialogReact(w, QStringLiteral("t"), QStringLiteral("m"), args);
        QTest::keyClick(button(o, "dialogConfirm"), Qt::Key_Return);
        QCOMPARE(confirms, 1);
        QCOMPARE(w->overlayCount(), 0);
    }

    void heldEnterDoesNotConfirm()
    {
        // Enter held down on a delete button opens the question; the key's repeats must not
        // answer it.
        int confirms = 0;
        platform_utils::DialogReactArgs args;
        args.confirmCallback = [&] { ++confirms; };
        Overlay *o =
            platform_utils::showDialogReact(w, QStringLiteral("删除"), QStringLiteral("确定删除吗？"), args);
        KitButton *confirm = button(o, "dialogConfirm");
        // The last argument marks the press as an auto-repeat. keyClick() sends fresh presses, so
        // the event is built by hand and sent to the button directly.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(confirm, &repeat);
        QCOMPARE(confirms, 0);
        QCOMPARE(w->overlayCount(), 1);
        // A fresh press on the same button is accepted, so it is the repeat flag that is refused
        // and not the key.
        QTest::keyClick(confirm, Qt::Key_Return);
        QCOMPARE(confirms, 1);
    }

    void cancelRunsCancelOnlyAndOutsideTapRunsNeither()
    {
        int confirms = 0, cancels = 0;
        platform_utils::DialogReactArgs args;
        args.confirmCallback = [&] { ++confirms; };
        args.cancelCallback = [&] { ++cancels; };
        Overlay *o = platform_utils::showDialogReact(w, std::nullopt, QStringLiteral("m"), args);
        // Without a title the dialog shows the default one.
        QCOMPARE(o->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("提示"));
        QTest::mouseClick(button(o, "dialogCancel"), Qt::LeftButton);
        QCOMPARE(cancels, 1);
        QCOMPARE(w->overlayCount(), 0);
        o = platform_utils::showDialogReact(w, std::nullopt, QStringLiteral("m"), args);
        // The point is given in the overlay's own coordinates and lies near its corner, outside
        // the panel in the middle.
        QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(w->overlayCount(), 0);
        // The one call is the cancel counted above; the tap outside added nothing to either
        // counter.
        QCOMPARE(confirms + cancels, 1);
    }

    void withoutCancelAndNotDismissible()
    {
        platform_utils::DialogReactArgs args;
        args.withCancel = false;
        args.barrierDismissible = false;
        // Here the title is given and the message left out, the reverse of the previous test.
        Overlay *o = platform_utils::showDialogReact(w, QStringLiteral("t"), std::nullopt, args);
        QVERIFY(!button(o, "dialogCancel"));
        QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(w->overlayCount(), 1);
        QTest::keyClick(w, Qt::Key_Escape); // the system back still closes it
        QCOMPARE(w->overlayCount(), 0);
    }

    void textFieldDialog()
    {
        QStringList got;
        Overlay *o = kelora_dialog::showTextFieldAlertDialog(w, QStringLiteral("备注"), QStringLiteral("旧"), QStringLiteral("输入"),
                                                             [&](const QString &t) { got << t; });
        auto *field = o->findChild<KLTextArea *>(QStringLiteral("dialogField"));
        QCOMPARE(field->text(), QStringLiteral("旧"));
        QCOMPARE(field->placeholderText(), QStringLiteral("输入"));
        // The field takes the focus as the dialog opens, so the user can type without clicking it
        // first.
        QVERIFY(field->hasFocus());
        field->setText(QStringLiteral("新的备注"));
        QTest::mouseClick(button(o, "dialogConfirm"), Qt::LeftButton);
        // Comparing the whole list checks the text and also that the callback ran exactly once.
        QCOMPARE(got, QStringList{QStringLiteral("新的备注")});
        QCOMPARE(w->overlayCount(), 0);
    }

    void enterConfirmsAndShiftEnterStartsALine()
    {
        QStringList got;
        kelora_dialog::TextFieldArgs keep;
        // With this set, confirming reports the text but leaves the dialog open, so one dialog can
        // be confirmed three times below.
        keep.keepDialogIfConfirm = true;
        Overlay *o = kelora_dialog::showTextFieldAlertDialog(w, std::nullopt, std::nullopt, QString(),
                                                             [&](const QString &t) { got << t; }, keep);
        auto *field = o->findChild<KLTextArea *>(QStringLiteral("dialogField"));
        QTest::keyClicks(field, QStringLiteral("first"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, QStringLiteral("second"));
        // Shift+Enter must only break the line; had it also confirmed, "first" would already be in
        // the list.
        QVERIFY(got.isEmpty());
        QCOMPARE(field->text(), QStringLiteral("first\nsecond"));
        QTest::keyClick(field, Qt::Key_Return); // keyboard submit = confirm
        QCOMPARE(got, QStringList{QStringLiteral("first\nsecond")});
        QTest::keyClick(field, Qt::Key_Enter); // the keypad's Enter too
        QCOMPARE(got.size(), 2);
        // keepDialogIfConfirm: still open, still reporting
        QCOMPARE(w->overlayCount(), 1);
        QTest::mouseClick(button(o, "dialogConfirm"), Qt::LeftButton);
        QCOMPARE(got.size(), 3);
        QCOMPARE(w->overlayCount(), 1);
        QTest::mouseClick(button(o, "dialogCancel"), Qt::LeftButton);
        QCOMPARE(w->overlayCount(), 0);
        QCOMPARE(got.size(), 3); // cancel reports nothing
    }

    void fieldGrowsFromOneToSixLines()
    {
        Overlay *o = kelora_dialog::showTextFieldAlertDialog(w, QStringLiteral("备注"), std::nullopt, QString(), {});
        auto *field = o->findChild<KLTextArea *>(QStringLiteral("dialogField"));
        QCOMPARE(field->minLines(), 1);
        QCOMPARE(field->maxLines(), 6);
        // Layout work waits in the event queue. Without this, the one-line heights that the later
        // checks compare against could be taken too early.
        QCoreApplication::processEvents();
        const int oneLine = field->height();
        const int panelOne = o->panel()->height();
        QTest::keyClicks(field, QStringLiteral("a"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, QStringLiteral("b"));
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, QStringLiteral("c"));
        QCoreApplication::processEvents();
        QCOMPARE(field->visualLineCount(), 3);
        // Retried because the height may settle a little after the text changes.
        QTRY_VERIFY(field->height() > oneLine * 2);
        QVERIFY(o->panel()->height() > panelOne); // the box grows with it
        const int threeLines = field->height();
        // Six more lines on top of the three make nine, well past the limit of six.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
            QTest::keyClicks(field, QStringLiteral("x"));
        }
        QCoreApplication::processEvents();
        QCOMPARE(field->visualLineCount(), 9);
        // The height at nine lines is the limit; the tenth line added next must leave it
        // unchanged.
        const int capped = field->height();
        QVERIFY(capped > threeLines);
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QCoreApplication::processEvents();
        QCOMPARE(field->height(), capped); // six lines at most; the rest scrolls
        field->setText(QString());
        QCoreApplication::processEvents();
        // Clearing the text must bring the field back to its first height, so the growth is not
        // one-way.
        QTRY_COMPARE(field->height(), oneLine);
        o->dismiss();
    }

    void inputFormattersFilterWhatIsTyped()
    {
        QStringList got;
        kelora_dialog::TextFieldArgs args;
        // at most five characters; refuse the letter q
        args.inputFormatters = {[](const QString &, const QString &now) { return now.left(5); },
                                [](const QString &old, const QString &now) { return now.contains(QLatin1Char('q')) ? old : now; }};
        Overlay *o = kelora_dialog::showTextFieldAlertDialog(w, std::nullopt, std::nullopt, QString(),
                                                             [&](const QString &t) { got << t; }, args);
        auto *field = o->findChild<KLTextArea *>(QStringLiteral("dialogField"));
        // Traced through: after "ab" the q is refused and the old text stays, c, d and e make
        // "abcde", and f and g are cut off again by the five-character limit.
        QTest::keyClicks(field, QStringLiteral("abqcdefg"));
        QCOMPARE(field->text(), QStringLiteral("abcde"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(got, QStringList{QStringLiteral("abcde")});
    }

    void loadingDialog()
    {
        int dismissed = 0;
        Overlay *o = kelora_dialog::showLoadingDialog(w, false, [&] { ++dismissed; });
        // The window is 800 by 600, so this is its centre, where the card sits. The next click
        // lands outside the card; neither may close a spinner that is not dismissible.
        QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(400, 300)); // on the card
        QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(w->overlayCount(), 1);
        o->dismiss(); // the caller closes it when done
        QCOMPARE(w->overlayCount(), 0);

        o = kelora_dialog::showLoadingDialog(w, true, [&] { ++dismissed; });
        // The point is relative to the card here, not to the whole overlay as above.
        QTest::mouseClick(o->panel(), Qt::LeftButton, {}, QPoint(50, 50)); // a tap on the card closes too
        QCOMPARE(w->overlayCount(), 0);
        // The single call comes from the tap. Closing the first spinner with dismiss() ran
        // nothing, so the callback tells of a close by the user only.
        QCOMPARE(dismissed, 1);
    }

    // Esc is the back key: it does to the spinner what a tap does, and never reaches the page
    // beneath. A dismissible one tells its caller, who clears its busy flag then.
    void escapeOnLoadingDialog_data()
    {
        QTest::addColumn<bool>("dismissible");
        QTest::newRow("not dismissible") << false;
        QTest::newRow("dismissible") << true;
    }
    void escapeOnLoadingDialog()
    {
        QFETCH(bool, dismissible);
        // With a page pushed there is something to go back from, so an Escape that slipped through
        // would change topPage().
        w->pushPage(new BasePage);
        QWidget *page = w->topPage();
        int dismissed = 0;
        Overlay *o = kelora_dialog::showLoadingDialog(w, dismissible, [&] { ++dismissed; });
        // The key may close and delete the overlay. The guarded pointer turns null then, and the
        // check before dismiss() avoids touching a deleted object.
        const QPointer<Overlay> guard(o);
        QTest::keyClick(w, Qt::Key_Escape);
        if (!dismissible)
            QTest::keyClick(w, Qt::Key_Escape); // pressed again, still nothing
        QCOMPARE(w->topPage(), page);
        QCOMPARE(w->overlayCount(), dismissible ? 0 : 1);
        QCOMPARE(dismissed, dismissible ? 1 : 0);
        if (guard)
            o->dismiss(); // the caller's own close runs nothing
        // The count is the same as before dismiss(), so a caller that closes the spinner itself is
        // not called back.
        QCOMPARE(dismissed, dismissible ? 1 : 0);
    }

    // A dialog or the spinner keeps the keyboard: Tab never reaches the page beneath, so Enter and
    // Space cannot press its buttons (a save pressed again while it is still saving). The focus
    // comes back to the page's button when the overlay closes.
    void overlaysKeepTheKeyboard_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::newRow("confirm dialog") << false;
        QTest::newRow("loading dialog") << true;
    }
    void overlaysKeepTheKeyboard()
    {
        QFETCH(bool, loading);
        // Keyboard focus is only given to widgets in the active window, and without it the focus
        // checks below could not hold.
        QVERIFY(QTest::qWaitForWindowActive(w));
        QWidget *page = w->topPage();
        int pagePresses = 0;
        QList<KitButton *> pageButtons;
        // Two buttons, so that Tab has somewhere to go on the page if the overlay lets it out, and
        // so that the end can tell which one got the focus back.
        for (int i = 0; i < 2; ++i) {
            auto *b = new KitButton(QStringLiteral("保存%1").arg(i), KitButton::Kind::Filled, page);
            b->setGeometry(20, 20 + 60 * i, 120, 40);
            b->show();
            connect(b, &KitButton::activated, this, [&] { ++pagePresses; });
            pageButtons << b;
        }
        pageButtons.at(0)->setFocus();
        QVERIFY(pageButtons.at(0)->hasFocus());
        int confirms = 0;
        platform_utils::DialogReactArgs args;
        args.confirmCallback = [&] { ++confirms; };
        Overlay *o = loading
                         ? kelora_dialog::showLoadingDialog(w)
                         : platform_utils::showDialogReact(w, QStringLiteral("t"), QStringLiteral("m"), args);
        const QPointer<Overlay> guard(o);
        // The overlay itself counts as inside, since the spinner has nothing else to focus. No
        // focus at all counts as outside and fails.
        auto inside = [&](QWidget *f) { return f && (f == o || o->isAncestorOf(f)); };
        // Four Tabs are more than the cancel and confirm buttons of the dialog, so the focus has
        // to wrap round at the end; the two Backtabs check the other direction.
        for (Qt::Key key :
             {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Backtab}) {
            // The focus widget is looked up anew for each key, because the key before may have
            // moved it.
            QTest::keyClick(QApplication::focusWidget(), key);
            QVERIFY2(inside(QApplication::focusWidget()),
                     qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                            : QStringLiteral("none")));
        }
        if (loading) {
            QCOMPARE(QApplication::focusWidget(), o); // nothing in it to focus: the layer keeps it
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            // A page widget given the focus from elsewhere still takes no key.
            pageButtons.at(1)->setFocus();
            // The keys are sent straight to the page's button, past the usual focus routing, and
            // must still not press it. Afterwards the focus has to be back in the overlay.
            QTest::keyClick(pageButtons.at(1), Qt::Key_Return);
            QTest::keyClick(pageButtons.at(1), Qt::Key_Space);
            QVERIFY(inside(QApplication::focusWidget()));
            QCOMPARE(w->overlayCount(), 1);
            o->dismiss();
        } else {
            // Space presses the focused button of the dialog, which closes it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            // The overlay may already be deleted or may still exist while it closes; either is
            // accepted.
            QVERIFY(!guard || o->isClosing());
        }
        QCOMPARE(pagePresses, 0);
        QCOMPARE(w->overlayCount(), 0);
        // It is the first button, focused before the overlay opened, and not the second, which was
        // given the focus in between in the loading row.
        QCOMPARE(QApplication::focusWidget(), pageButtons.at(0)); // back where it was
        QTest::keyClick(pageButtons.at(0), Qt::Key_Return);       // and the page works again
        // Exactly one press, the one just made, so none of the earlier keys was held back and
        // delivered later.
        QCOMPARE(pagePresses, 1);
    }

    void confirmCodeMustMatchExactly()
    {
        // A fixed code makes the expected message and the right answer known.
        base::setConfirmCodeSourceForTest([] { return 4321; });
        int ran = 0;
        Overlay *o = base::showConfirmCodeDialog(w, [&] { ++ran; });
        QCOMPARE(o->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text(), QStringLiteral("请在下方输入此确认码: 4321"));
        auto *field = o->findChild<KLTextArea *>(QStringLiteral("dialogField"));
        // setText() puts in a trailing space to show that the input is compared as it stands:
        // "4321 " is not trimmed into a match.
        field->setText(QStringLiteral("4321 "));
        QTest::mouseClick(button(o, "dialogConfirm"), Qt::LeftButton);
        QCOMPARE(ran, 0);
        // A wrong code keeps the dialog open, empties the field and reports through the toast
        // sink, so the user can try again at once.
        QCOMPARE(toasts, QStringList{QStringLiteral("确认码错误！")});
        QVERIFY(field->text().isEmpty());
        QCOMPARE(w->overlayCount(), 1);
        // The letter is dropped as it is typed and the digits around it stay, so "43a21" becomes
        // "4321" and matches.
        QTest::keyClicks(field, QStringLiteral("43a21")); // letters cannot be typed
        QCOMPARE(field->text(), QStringLiteral("4321"));
        QTest::mouseClick(button(o, "dialogConfirm"), Qt::LeftButton);
        QCOMPARE(ran, 1);
        QCOMPARE(w->overlayCount(), 0);
        // The source outlives the dialog, so it is cleared here; confirmCodeIsFourDigits() needs
        // codes that are not fixed.
        base::setConfirmCodeSourceForTest({});
    }

    void confirmCodeIsFourDigits()
    {
        // The first digit may not be 0, so the accepted codes run from 1000 to 9999.
        const QRegularExpression re(QStringLiteral("^请在下方输入此确认码: ([1-9][0-9]{3})$"));
        // One code could pass by luck. If codes were drawn evenly from 0 to 9999, one in ten would
        // be too short, and 40 draws would miss that only about 1.5 times in 100.
        for (int i = 0; i < 40; ++i) {
            Overlay *o = base::showConfirmCodeDialog(w, {});
            const QString msg = o->findChild<QLabel *>(QStringLiteral("dialogMessage"))->text();
            QVERIFY2(re.match(msg).hasMatch(), qPrintable(msg));
            o->dismiss();
        }
    }

    void toastsStackAndExpireOnTheirOwn()
    {
        w->toasts()->showToast(QStringLiteral("第一条"));
        // The gap makes the first toast expire earlier than the second, leaving a stretch with
        // only the second visible for the poll below to catch.
        QTest::qWait(500);
        w->toasts()->showToast(QStringLiteral("第二条"));
        QCOMPARE(w->toasts()->visibleTexts(), (QStringList{QStringLiteral("第一条"), QStringLiteral("第二条")}));
        QTRY_COMPARE_WITH_TIMEOUT(w->toasts()->visibleTexts(), QStringList{QStringLiteral("第二条")}, 2400);
        // The second toast runs on its own time and is not removed together with the first.
        QTRY_VERIFY_WITH_TIMEOUT(w->toasts()->visibleTexts().isEmpty(), 2400);
    }

    // A one-line toast is its text with 8 px on either side and 4 px above and below.
    void toastHugsItsText()
    {
        const QString text = QStringLiteral("已保存");
        w->toasts()->showToast(text);
        auto *bubble = w->toasts()->findChild<QLabel *>();
        QVERIFY(bubble);
        // A plain label with the same text, font and wrapping gives the bare text size. Wrapping
        // affects the size hint, so it has to match the bubble's for the difference to be the
        // padding alone.
        QLabel bare(text);
        bare.setFont(bubble->font());
        bare.setWordWrap(true);
        // The bubble is 16 px wider and 8 px higher than the bare text.
        QCOMPARE(bubble->size(), bare.sizeHint() + QSize(2 * 8, 2 * 4));
        // Still centred in the window.
        QCOMPARE(bubble->geometry().center().x(), w->toasts()->rect().center().x());
    }

    // A toast often carries a server's message: one that looks like markup is shown as written.
    void toastShowsMarkupAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("tags") << "<b>粗</b><img src=\"x.png\">";
        // Not a tag, but the angle brackets could make part of it vanish if the text were read as
        // markup.
        QTest::newRow("comparisons") << "a<b 和 c>d";
        QTest::newRow("italic") << "<i>失败</i>";
    }
    void toastShowsMarkupAsWritten()
    {
        QFETCH(QString, text);
        w->toasts()->showToast(text);
        // This only shows that the string was kept. The label could still draw it as rich text,
        // which is why the label is checked as well.
        QCOMPARE(w->toasts()->visibleTexts(), QStringList{text});
        auto *bubble = w->toasts()->findChild<QLabel *>();
        QVERIFY(bubble);
        QVERIFY(testui::showsTextLiterally(bubble));
    }

    void errorToastIsRed()
    {
        w->toasts()->showToast(QStringLiteral("保存失败"), true);
        // The toast removes itself after a while, possibly during the polling below, so the
        // pointer must turn null when that happens.
        const QPointer<QLabel> bubble = w->toasts()->findChild<QLabel *>();
        QVERIFY(bubble);
        // The bubble fades in: its colour is checked once it is fully there.
        auto colour = [this, bubble] {
            // Returning a text makes a vanished toast fail the comparison with a readable message
            // instead of using a null pointer.
            if (!bubble)
                return QStringLiteral("(toast gone)");
            // Four pixels from the left edge lies within the 8 px padding at the side, so the
            // sample hits the background and not a letter.
            const QPoint at = bubble->mapTo(w, QPoint(4, bubble->height() / 2));
            // The whole window is grabbed, so the pixel is the blended colour on screen. While the
            // bubble is still partly transparent it differs from the full red, and the comparison
            // keeps retrying.
            return QColor(w->grab().toImage().pixel(at)).name();
        };
        QTRY_COMPARE(colour(), QStringLiteral("#f44336"));
        // An error toast also goes away by itself, without a click.
        QTRY_VERIFY_WITH_TIMEOUT(w->toasts()->visibleTexts().isEmpty(), 2600);
    }
};

KELORA_WIDGET_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
