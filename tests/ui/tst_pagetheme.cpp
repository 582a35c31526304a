// Pages whose body is made after they are on the window (a later step, a list that loads, rows
// that come from the server, a dialog) take the theme's colours: the background around their
// cards is the page colour and their texts are in the text colour, in the dark theme and after
// the theme changes while the page is open.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "common/bill/EditorFixtures.h"
#include "common/bill/SessionFixtures.h"
#include "database/AssetDao.h"
#include "database/BookDao.h"
#include "database/CategoryDao.h"
#include "fakeserver/AccountSettingsHandlers.h"
#include "fakeserver/NetTestEnv.h"
#include "texts/S.h"
#include "ui/account/AccountInfoPage.h"
#include "ui/account/loginrecord/LoginRecordManagePage.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/book/BookDetailPage.h"
#include "ui/currency/CurrencyConvertDialog.h"
#include "ui/cycle/InstallmentSubmitPage.h"
#include "ui/settings/SettingsPage.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"

#include <QLabel>
#include <QScrollArea>

using namespace editor_fixtures;
using json = nlohmann::ordered_json;

namespace {
using Role = std::function<QColor(const Theme &)>;

QColor canvas(const Theme &t)
{
    return t.canvasColor;
}
QColor divider(const Theme &t)
{
    return t.dividerColor;
}
QColor text(const Theme &t)
{
    return t.textMain;
}
QColor hint(const Theme &t)
{
    return t.hintColor;
}
QColor barText(const Theme &t)
{
    return t.toolbarText.color;
}

// What a row checks on the window: areas filled in a colour of the theme (the page colour
// around the cards, divider lines), and texts drawn in one.
struct Opened {
    // Measured when they are checked: the page may still be laying itself out when it opens.
    QList<std::pair<std::function<QRect()>, Role>> areas;
    QList<std::pair<QWidget *, Role>> texts;
};

QRect inWindow(QWidget *w, const QRect &r)
{
    return QRect(w->mapTo(w->window(), r.topLeft()), r.size());
}

// The 8 px down the left edge of a scrolling body: the page colour beside its 12 px inset cards.
std::function<QRect()> leftEdge(QScrollArea *scroll)
{
    return [scroll] {
        QWidget *v = scroll->viewport();
        return inWindow(v, QRect(2, 0, 8, v->height()));
    };
}

// The 8 px above the bottom of a scrolling body.
std::function<QRect()> bottomEdge(QScrollArea *scroll)
{
    return [scroll] {
        QWidget *v = scroll->viewport();
        return inWindow(v, QRect(0, v->height() - 10, v->width() - 12, 8));
    };
}

// A colour with alpha as it shows over an opaque background.
QColor over(const QColor &c, const QColor &background)
{
    const qreal a = c.alphaF();
    return QColor::fromRgbF(c.redF() * a + background.redF() * (1 - a),
                            c.greenF() * a + background.greenF() * (1 - a),
                            c.blueF() * a + background.blueF() * (1 - a));
}

int distance(const QColor &a, const QColor &b)
{
    return qMax(qAbs(a.red() - b.red()), qMax(qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())));
}
} // namespace

class TestPageTheme : public QObject {
    Q_OBJECT
    nettest::Env env;
    AccountSettingsHandlers *accounts = nullptr;

    // Every pixel of the areas in their colour, and the strongest ink of each text (the pixel
    // furthest from the text's background) in its colour laid over that background.
    static void expectTheme(const Opened &o, const char *when)
    {
        QCoreApplication::processEvents();
        QTest::qWait(20);
        const Theme &t = AppTheme::current();
        const QImage shot = window()->grab().toImage();
        for (const auto &[measure, role] : o.areas) {
            const QRect area = measure();
            QVERIFY2(!area.isEmpty() && shot.rect().contains(area), when);
            const QColor want = role(t);
            for (int y = area.top(); y <= area.bottom(); y += 2)
                for (int x = area.left(); x <= area.right(); x += 2)
                    QVERIFY2(shot.pixelColor(x, y) == want,
                             qPrintable(QStringLiteral("%1: (%2,%3) is %4, not %5")
                                            .arg(QLatin1String(when))
                                            .arg(x)
                                            .arg(y)
                                            .arg(shot.pixelColor(x, y).name(), want.name())));
        }
        for (const auto &[label, role] : o.texts) {
            QVERIFY2(label && label->isVisible(), when);
            const QRect r = inWindow(label, label->rect());
            const QColor background = shot.pixelColor(r.topLeft());
            QColor ink = background;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (distance(shot.pixelColor(x, y), background) > distance(ink, background))
                        ink = shot.pixelColor(x, y);
            const QColor want = over(role(t), background);
            QVERIFY2(distance(ink, want) <= 24,
                     qPrintable(QStringLiteral("%1: \"%2\" is drawn in %3, not %4")
                                    .arg(QLatin1String(when), label->property("text").toString(), ink.name(),
                                         want.name())));
        }
    }

    Opened openAccount()
    {
        auto *page = new AccountInfoPage;
        base::gotoPage(window(), page);
        [&] { QTRY_VERIFY(page->isReady()); }();
        auto *scroll = page->findChild<QScrollArea *>();
        return {{{leftEdge(scroll), canvas}, {bottomEdge(scroll), canvas}},
                {{page->findChild<QWidget *>(QStringLiteral("deleteAction")), barText}}};
    }

    Opened openLoginDevices()
    {
        accounts->records[QStringLiteral("u1")] =
            json::array({AccountSettingsHandlers::record(1, "平板", QStringLiteral("pad-1"), false),
                         AccountSettingsHandlers::record(2, "手机", QStringLiteral("phone-1"), true)});
        auto *page = new LoginRecordManagePage;
        base::gotoPage(window(), page);
        [&] { QTRY_VERIFY(!page->records().value_or(QList<LoginRecord>()).isEmpty()); }();
        auto *scroll = page->findChild<QScrollArea *>();
        return {{{leftEdge(scroll), canvas}, {bottomEdge(scroll), canvas}},
                {{page->findChild<QWidget *>(QStringLiteral("aboutAction")), barText}}};
    }

    // The third step of a new plan: the gaps between its groups and the space below, and the
    // interest and remainder choices at the ends of their rows.
    Opened openInstallmentAmounts()
    {
        auto *page = new InstallmentSubmitPage;
        base::gotoPage(window(), page);
        auto *s0 = qobject_cast<InstallmentSubmitPage0 *>(page->stepPage());
        s0->nameField()->insert(QStringLiteral("买手机"));
        s0->setAsset(*AssetDao().findById(qint64(4)));
        s0->setStart(QDateTime(QDate::currentDate().addMonths(-2), QTime(10, 0)));
        QTest::mouseClick(s0->findChild<KitButton *>(QStringLiteral("nextButton")), Qt::LeftButton);
        [&] { QTRY_VERIFY(qobject_cast<InstallmentSubmitPage1 *>(page->stepPage())); }();
        auto *s1 = qobject_cast<InstallmentSubmitPage1 *>(page->stepPage());
        s1->setCategory(*CategoryDao().findById(QVariant(qint64(103))));
        QTest::mouseClick(s1->findChild<KitButton *>(QStringLiteral("nextButton")), Qt::LeftButton);
        [&] { QTRY_VERIFY(qobject_cast<InstallmentSubmitPage2 *>(page->stepPage())); }();
        auto *s2 = qobject_cast<InstallmentSubmitPage2 *>(page->stepPage());
        QTest::keyClicks(s2->totalField(), QStringLiteral("1200"));
        QTest::keyClicks(s2->countField(), QStringLiteral("12"));
        QTest::keyClicks(s2->feeField(), QStringLiteral("120"));
        QCoreApplication::processEvents();
        auto *tips = s2->findChild<QLabel *>(QStringLiteral("moneyTips"));
        auto *scroll = page->findChild<QScrollArea *>();
        // The line under the total's row.
        QWidget *totalRow = s2->totalField()->parentWidget();
        return {{{[tips] { return inWindow(tips, QRect(2, 0, 8, tips->height())); }, canvas},
                 {bottomEdge(scroll), canvas},
                 {[s2, totalRow] {
                      return inWindow(s2, QRect(0, totalRow->geometry().bottom() + 1, totalRow->width(), 1));
                  },
                  divider}},
                {{s2->findChild<QWidget *>(QStringLiteral("feeTypeRow"))
                      ->findChild<QLabel *>(QStringLiteral("value")),
                  text},
                 {s2->findChild<QWidget *>(QStringLiteral("leftTypeRow"))
                      ->findChild<QLabel *>(QStringLiteral("value")),
                  text}}};
    }

    // The settings list once a switch is turned.
    Opened openSettings()
    {
        auto *page = new SettingsPage;
        base::gotoPage(window(), page);
        [&] { QTRY_VERIFY(page->isLoaded() && !page->version().isEmpty()); }();
        // A switch turned: the list is made again on the page that is shown.
        page->toggleQuickOpen();
        return {{{leftEdge(page->findChild<QScrollArea *>()), canvas}}, {}};
    }

    // A shared book's page: the members' names load from the server after the page is open.
    Opened openBookMembers()
    {
        env.server.members()["7"] = json::array({"u1", "u2"});
        auto *page = new BookDetailPage(std::make_shared<Book>(*BookDao().findById(QVariant(qint64(7)))));
        base::gotoPage(window(), page);
        QWidget *member = nullptr;
        [&] { QTRY_VERIFY((member = page->findChild<QWidget *>(QStringLiteral("member_u2"))) != nullptr); }();
        QLabel *name = nullptr;
        for (QLabel *l : member->findChildren<QLabel *>())
            if (l->objectName() != QLatin1String("memberRole") && !l->text().isEmpty())
                name = l;
        return {{}, {{name, text}}};
    }

    // The conversion dialog over the window: its title, a row name and its hint.
    Opened openConversionDialog()
    {
        Asset usdAccount;
        usdAccount.setCurrency(QStringLiteral("USD"));
        Overlay *overlay = CurrencyConvertDialog::show(
            window(), 0, usdAccount,
            CurrencyValues::fromNonTransfer(QStringLiteral("AUD"), &usdAccount, 100.0, 2.0, 0), {});
        QWidget *dialog = overlay->content();
        Opened o;
        for (QLabel *l : dialog->findChildren<QLabel *>()) {
            if (l->text() == S::currency_convert_title() || l->text() == S::amount())
                o.texts << std::pair<QWidget *, Role>(l, text);
            if (l->text() == S::currency_convert_tips())
                o.texts << std::pair<QWidget *, Role>(l, hint);
        }
        return o;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(setUpTestUser(env));
        accounts = new AccountSettingsHandlers(env.server);
        accounts->attach();
        json member = json::object();
        member["id"] = "u2";
        member["name"] = "乙";
        env.server.addUser(member, QStringLiteral("u2@example.com"), QStringLiteral("123456"));
    }

    void init()
    {
        seedData();
        showThemed(400, 800, true);
    }

    void cleanup()
    {
        closeOverlays();
        while (window()->popPage()) {
        }
        shots::setTheme(false);
        QVERIFY(env.waitForOpenRequests());
    }

    void bodiesFollowTheTheme_data()
    {
        QTest::addColumn<QString>("page");
        for (const char *page : {"account", "login devices", "installment amounts", "settings",
                                 "book members", "conversion dialog"})
            QTest::newRow(page) << QString::fromLatin1(page);
    }
    void bodiesFollowTheTheme()
    {
        QFETCH(QString, page);
        Opened o;
        if (page == QLatin1String("account"))
            o = openAccount();
        else if (page == QLatin1String("login devices"))
            o = openLoginDevices();
        else if (page == QLatin1String("installment amounts"))
            o = openInstallmentAmounts();
        else if (page == QLatin1String("settings"))
            o = openSettings();
        else if (page == QLatin1String("book members"))
            o = openBookMembers();
        else
            o = openConversionDialog();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!o.areas.isEmpty() || !o.texts.isEmpty());
        expectTheme(o, "dark");
        if (QTest::currentTestFailed())
            return;
        // The system switches its scheme while the page is open, and back.
        shots::setTheme(false);
        expectTheme(o, "switched to light");
        if (QTest::currentTestFailed())
            return;
        shots::setTheme(true);
        expectTheme(o, "switched back to dark");
    }
};

KELORA_WIDGET_TEST_MAIN(TestPageTheme)
#include "tst_pagetheme.moc"
