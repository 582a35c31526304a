// A person's walk through the main pages on a generated ledger (bench/common/Ledger) of 100,000
// bills, then of the same ledger grown to 1,000,000: the desktop home (1280 wide), each entry of
// its navigation column in turn, the statistics, then the window narrowed to a tablet and a
// phone and widened again. Reports per step the longest hold of the interface thread from the
// step until the window has been idle for a while, so work a page leaves to the event loop or
// to later turns counts too.
//
//   build/bench/walk/bench_walk [ledger sizes...]      (default: 100000 1000000)
#include "BenchSupport.h"
#include "Ledger.h"
#include "StallWatch.h"
#include "UiSession.h"
#include "ui/base/HomeWindow.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomePage.h"
#include "ui/startup/Modules.h"
#include "utils/logger.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kSettleMs = 1500;

// The longest stall from the step until the loop has run kSettleMs more.
double stallOf(StallWatch &watch, const std::function<void()> &step)
{
    watch.restart();
    step();
    bench_support::runEventsFor(kSettleMs);
    return watch.longestMs();
}

} // namespace

int main(int argc, char **argv)
{
    const auto folders = bench_support::prepareProcess();
    QApplication app(argc, argv);
    const QList<qint64> sizes = bench_ledger::sizesFromArgs(argc, argv, 1);
    logger::setEnabled(qEnvironmentVariableIsSet("KELORA_BENCH_LOG"));
    HomeWindow w;
    bench_support::startShownMonth(w);
    startup::installModules();
    StallWatch watch;
    HomePage *home = nullptr;
    for (const qint64 size : sizes) {
        const double genMs = bench_ledger::growTo(size);
        std::printf("\n== ledger of %lld bills, generated in %.0f ms\n", bench_ledger::size(), genMs);
        std::printf("  %-34s %14s\n", "step", "longest stall");
        double worst = 0;
        auto step = [&](const char *name, const std::function<void()> &what) {
            const double ms = stallOf(watch, what);
            worst = std::max(worst, ms);
            std::printf("  %-34s %11.2f ms%s\n", name, ms, ms > 16 ? "   over a frame" : "");
            std::fflush(stdout);
        };
        if (!home)
            step("home opened", [&] {
                home = new HomePage;
                w.pushPage(home);
            });
        const QStringList keys = {QStringLiteral("assets"), QStringLiteral("budgets"), QStringLiteral("cards"),
                                  QStringLiteral("install_repeat"), QStringLiteral("settings"),
                                  QStringLiteral("bills")};
        for (const QString &key : keys) {
            const QByteArray name = ("navigation: " + key).toUtf8();
            step(name.constData(), [&] { home->switchPage(key); });
        }
        step("statistics opened", [&] {
            w.pushPage(home_hooks::makePage(QStringLiteral("statistics"), QString(),
                                            {{QStringLiteral("year"), bench_ledger::kYear},
                                             {QStringLiteral("month"), bench_ledger::kMonth}}));
        });
        step("statistics closed", [&] { bench_support::closeTopPage(w); });
        step("search opened", [&] { w.pushPage(home_hooks::makePage(QStringLiteral("search"), QString())); });
        step("search closed", [&] { bench_support::closeTopPage(w); });
        // A drag of the window's edge: one resize per turn, as a window manager sends them.
        step("window dragged from 1280 to 1100", [&] {
            for (int width = 1270; width >= 1100; width -= 10) {
                w.resize(width, 800);
                QCoreApplication::processEvents();
            }
        });
        step("window narrowed to 800", [&] { w.resize(800, 1000); });
        step("window narrowed to 400", [&] { w.resize(400, 860); });
        step("window widened to 1280", [&] { w.resize(1280, 800); });
        std::printf("  longest stall of the walk: %.2f ms (goal at most 16 ms)\n", worst);
        std::fflush(stdout);
    }
    return 0;
}
