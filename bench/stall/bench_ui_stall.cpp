// The longest stall of the interface thread while a person uses the PIN pad and the currency
// list. A 1 ms heartbeat runs on the interface thread; the longest gap between two beats while a
// step runs (and for a short while after it, so that work it leaves to the event loop counts
// too) is the step's stall.
//
// PIN pad: made over an earlier plain PIN (its first read turns it into a digest record), a
// wrong PIN typed, the right one typed, and a new PIN set up.
// Currency list: the page opened over 170 currencies with logos, a search typed one key at a
// time and cleared again, and a currency ticked.
//
//   build/bench/stall/bench_ui_stall [rounds]
#include "BenchSupport.h"
#include "UiSession.h"
#include "bean/Currency.h"
#include "core/async/Detach.h"
#include "core/auth/LocalAuth.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "currency/CurrencyManagePresenterImpl.h"
#include "database/CurrencyDao.h"
#include "ui/auth/AuthPanelCode.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/currency/CurrencyManagePage.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kCurrencies = 170;

// A key typed on the widget, as the keyboard would deliver it.
void typeKey(QWidget *w, int key, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
}
void typeChar(QWidget *w, char c) { typeKey(w, QChar(c).toUpper().unicode(), QString(QChar(c))); }
constexpr int kSettleMs = 150;

// Runs step from the event loop and keeps the loop going until done() holds, then kSettleMs more;
// returns the longest gap between two heartbeats in milliseconds.
double stallOf(const std::function<void()> &step, const std::function<bool()> &done = [] { return true; },
               int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 worst = 0;
    auto beat = [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    };
    QTimer heart;
    heart.setTimerType(Qt::PreciseTimer);
    heart.setInterval(1);
    QObject::connect(&heart, &QTimer::timeout, beat);
    heart.start();
    QEventLoop loop;
    bool stepped = false;
    QTimer::singleShot(0, &loop, [&] {
        step();
        stepped = true;
    });
    QTimer poll;
    poll.setInterval(1);
    qint64 doneAt = -1;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!stepped)
            return;
        if (doneAt < 0 && done())
            doneAt = clock.elapsed();
        if (doneAt >= 0 && clock.elapsed() - doneAt >= kSettleMs)
            loop.quit();
    });
    poll.start();
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    beat();
    if (doneAt < 0)
        std::printf("  (step did not finish within %d ms)\n", timeoutMs);
    return worst / 1e6;
}

QByteArray logoBytes(int i)
{
    QImage img(120, 80, QImage::Format_RGB32);
    img.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
    QPainter p(&img);
    p.fillRect(0, 0, 40, 80, QColor::fromHsv((i * 71) % 360, 200, 180));
    p.end();
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

QString codeOf(int i)
{
    // Three letters, distinct for every i below 26^3.
    QString s;
    s += QChar('A' + i / 676 % 26);
    s += QChar('A' + i / 26 % 26);
    s += QChar('A' + i % 26);
    return s;
}

void seedCurrencies()
{
    QList<Currency> list;
    for (int i = 0; i < kCurrencies; ++i) {
        Currency c;
        c.symbol = i == 0 ? QStringLiteral("CNY") : (i == 1 ? QStringLiteral("USD") : codeOf(i + 300));
        c.name = QStringLiteral("货币%1").arg(i);
        c.sign = QStringLiteral("$");
        c.iscommon = i < 5 ? 1 : -1;
        c.type = 1;
        c.baseprice = 1.0 + i / 10.0;
        c.pricetime = 1700000000;
        c.logo = QStringLiteral("https://logo.invalid/%1.png").arg(*c.symbol);
        NetImageLoader::instance()->cacheBytes(QUrl(*c.logo), logoBytes(i));
        list << c;
    }
    CurrencyDao().saveAll(list);
    // Fresh: the page reads the table only.
    functions::recordExpire(CurrencyManagePresenterImpl::refreshStampKey());
}

struct Worst {
    double value = 0;
    void add(double v) { value = std::max(value, v); }
};

void pinPad(HomeWindow &w, int rounds)
{
    Worst make, wrong, right, setup;
    for (int r = 0; r < rounds; ++r) {
        // An earlier version's plain PIN: the pad's first read turns it into a digest record.
        KV::saveUserInt(local_auth::kTypeKey, 2);
        KV::saveUserString(local_auth::kPinKey, QStringLiteral("2468"));
        bool unlocked = false;
        AuthPanelCode *pad = nullptr;
        make.add(stallOf(
            [&] {
                pad = new AuthPanelCode(false, [&](bool ok) { unlocked = ok; });
                w.pushPage(pad);
            },
            [&] { return KV::getUserString(local_auth::kPinKey).value_or(QString()) != QStringLiteral("2468"); }));
        // Later reads meet the digest record.
        bench_support::closeTopPage(w);
        pad = new AuthPanelCode(false, [&](bool ok) { unlocked = ok; });
        w.pushPage(pad);
        QCoreApplication::processEvents();
        for (int d : {1, 3, 5})
            typeChar(pad, char('0' + d));
        wrong.add(stallOf([&] { typeChar(pad, '7'); }, [&] { return pad->hasError() && pad->typed().isEmpty(); }));
        for (int d : {2, 4, 6})
            typeChar(pad, char('0' + d));
        right.add(stallOf([&] { typeChar(pad, '8'); }, [&] { return unlocked; }));
        bench_support::closeTopPage(w);
        // Setting up a new PIN stores its digest record.
        const QString before = KV::getUserString(local_auth::kPinKey).value_or(QString());
        setup.add(stallOf([] { async::startDetached(local_auth::saveSecurityType(2, QStringLiteral("1357")), "bench"); },
                          [&] { return KV::getUserString(local_auth::kPinKey).value_or(QString()) != before; }));
    }
    std::printf("PIN pad (longest stall over %d rounds):\n", rounds);
    std::printf("  pad made over a plain PIN:  %8.2f ms\n", make.value);
    std::printf("  wrong PIN, fourth digit:    %8.2f ms\n", wrong.value);
    std::printf("  right PIN, fourth digit:    %8.2f ms\n", right.value);
    std::printf("  new PIN set up:             %8.2f ms\n", setup.value);
}

void currencyList(HomeWindow &w, int rounds)
{
    Worst open, key, clear, tick;
    for (int r = 0; r < rounds; ++r) {
        CurrencyManagePage *page = nullptr;
        open.add(stallOf(
            [&] {
                page = new CurrencyManagePage;
                base::gotoPage(&w, page);
            },
            [&] { return page->fullList().size() == kCurrencies && !page->isFirstLoad(); }));
        QLineEdit *field = page->searchField();
        field->setFocus();
        for (char c : {'A', 'B', 'C'})
            key.add(stallOf([&] { typeChar(field, c); }));
        for (int i = 0; i < 3; ++i)
            clear.add(stallOf([&] { typeKey(field, Qt::Key_Backspace); }));
        tick.add(stallOf([&] { page->_toggleSelected(QStringLiteral("USD")); }));
        bench_support::closeTopPage(w);
    }
    std::printf("Currency list, %d currencies with logos (longest stall over %d rounds):\n", kCurrencies, rounds);
    std::printf("  page opened:                %8.2f ms\n", open.value);
    std::printf("  search key typed:           %8.2f ms\n", key.value);
    std::printf("  search key deleted:         %8.2f ms\n", clear.value);
    std::printf("  currency ticked:            %8.2f ms\n", tick.value);
}

} // namespace

int main(int argc, char **argv)
{
    const auto dir = bench_support::prepareProcess();
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;
    bench_support::startLocalSession();
    NetImageLoader::instance()->setCacheDirForTest(dir->filePath(QStringLiteral("netcache")));
    seedCurrencies();

    HomeWindow w;
    HomeWindow::setMain(&w);
    w.setMinimumSize(0, 0);
    w.resize(400, 800);
    w.show();
    w.pushPage(new QWidget);
    QCoreApplication::processEvents();

    pinPad(w, rounds);
    currencyList(w, rounds);
    return 0;
}
