// Renders the login, registration and password pages at phone, tablet and
// desktop widths into $KELORA_SCREENSHOT_DIR for people to look at.
#include "common/Screenshots.h"
#include "common/TestMain.h"
#include "core/kv/KV.h"
#include "texts/S.h"
#include "ui/account/AccountInputField.h"
#include "ui/account/LoginPage.h"
#include "ui/account/RegisterInfoPage.h"
#include "ui/account/RegisterVerifyPage.h"
#include "ui/account/SetPwdPage.h"
#include "ui/base/HomeWindow.h"

#include <QDir>

// Renders account pages in preset states and saves one picture per page and width for people to
// judge; the test itself checks only that each save succeeds. render() runs once per width row and
// hands each new page to shoot(), which puts it in a window of its own. initTestCase() has to run
// first, since it loads the texts and sets the folder that shoot() writes to.
class TestAuthScreenshots : public QObject {
    Q_OBJECT
private:
    QString dir;

    void shoot(int width, QWidget *page, const QString &name)
    {
        auto *w = new HomeWindow;
        // resize() cannot go below a widget's minimum size, so any minimum is cleared first to let
        // the 400 width through.
        w->setMinimumSize(0, 0);
        w->resize(width, 800);
        w->pushPage(new QWidget);
        w->show();
        w->pushPage(page);
        // The login page at width 400 is saved as auth_login_400.
        QVERIFY(shots::save(w, dir, QStringLiteral("auth_%1_%2").arg(name).arg(width), 100));
        delete w;
    }

private slots:
    void initTestCase()
    {
        KV::init();
        S::loadName(QStringLiteral("zh"));
        dir = testenv::screenshotDir();
        QVERIFY(!dir.isEmpty());
    }

    void render_data()
    {
        QTest::addColumn<int>("width");
        // The width doubles as the row name, so render:400 runs one width alone.
        for (int w : {400, 800, 1280})
            QTest::newRow(qPrintable(QString::number(w))) << w;
    }

    void render()
    {
        QFETCH(int, width);
        shoot(width, new LoginPage, QStringLiteral("login"));

        auto *failed = new LoginPage;
        failed->passwordField()->setText(QStringLiteral("abc"));
        // Nobody types or leaves a field here, so validation is called directly before the
        // picture.
        failed->accountField()->validate();
        failed->passwordField()->validate();
        shoot(width, failed, QStringLiteral("login_errors"));

        shoot(width, new RegisterVerifyPage(0), QStringLiteral("register_verify"));
        shoot(width, new RegisterVerifyPage(1, QStringLiteral("13800000000")), QStringLiteral("find_password"));
        shoot(width, new RegisterInfoPage(QStringLiteral("a@kelora.test"), QStringLiteral("123456")),
              QStringLiteral("register_info"));
        shoot(width, new SetPwdPage(1, QStringLiteral("a@kelora.test"), QStringLiteral("123456")),
              QStringLiteral("set_password"));
    }
};

KELORA_WIDGET_TEST_MAIN(TestAuthScreenshots)
#include "tst_screenshots.moc"
