#include "ui/startup/MainApp.h"

#include "utils/Clock.h"
#include "core/auth/LocalAuth.h"
#include "core/kv/KV.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Monotonic.h"
#include "ui/startup/RootHooks.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStackedLayout>
#include <QTimer>
#include <algorithm>
#include <utility>

MainAppWidget::MainAppWidget(QWidget *parent)
    : BasePage(parent)
    , m_stack(new QStackedLayout(this))
{
    m_stack->setStackingMode(QStackedLayout::StackAll);
    m_stack->setContentsMargins(0, 0, 0, 0);
}

MainAppWidget::~MainAppWidget()
{
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    if (m_lockPage)
        m_lockPage->deleteLater();
}

page_events::EventMap MainAppWidget::initEventBus()
{
    return {{events::kAccountChange,
             [this](const QVariant &) {
                 loadBioConfigs();
                 rebuild();
             }},
            {local_auth::kTypeChangedEvent, [this](const QVariant &) { onProtectTypeChanged(); }}};
}

void MainAppWidget::onProtectTypeChanged()
{
    loadBioConfigs();
    // The user changed the lock in the settings just now, so they are present: a lock turned on
    // there is due after the next long absence, not at once.
    if (!m_lockPage)
        markActive();
    rebuild();
}

void MainAppWidget::onStart()
{
    loadBioConfigs();
    if (m_protectType == -1)
        loadQuickOpen();
    rebuild();
    m_watchedWindow = window();
    m_watchedWindow->installEventFilter(this);
    // The program as a whole, not its main window: one of its own dialogs being active (a file
    // dialog, a picture picker) keeps it in the foreground.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            toForeground();
        else
            toBackground();
    });
}

void MainAppWidget::loadBioConfigs() { m_protectType = root_hooks::protectType(); }

void MainAppWidget::loadQuickOpen()
{
    if (!KV::getUserBool(QStringLiteral("isQuickOpen")))
        return;
    QTimer::singleShot(kQuickOpenDelayMs, this, [this] { root_hooks::openBillEditor(this); });
}

bool MainAppWidget::needAuth() const
{
    if (m_lastActive < 0)
        return true;
    const qint64 away = std::max(monotonic::nowMs() - m_lastActive, kclock::nowMs() - m_lastActiveWall);
    return away > kLockAfterMs;
}

void MainAppWidget::markActive()
{
    m_lastActive = monotonic::nowMs();
    m_lastActiveWall = kclock::nowMs();
}

void MainAppWidget::rebuild()
{
    if (!m_homePage) {
        m_homePage = root_hooks::makeHomePage();
        m_stack->addWidget(m_homePage);
    }
    const bool wantLock = m_protectType != -1 && needAuth();
    HomeWindow *w = HomeWindow::of(this);
    if (wantLock && !m_lockPage) {
        m_lockPage = root_hooks::makeLockPage(m_protectType, [self = QPointer<MainAppWidget>(this)](bool passed) {
            if (self)
                self->onAuthFinished(passed);
        });
        // The lock covers the whole window: pages opened over the home page and open sheets too.
        if (w)
            w->setLockLayer(m_lockPage);
    } else if (!wantLock && m_lockPage) {
        if (w && w->lockLayer() == m_lockPage)
            w->setLockLayer(nullptr);
        m_lockPage->deleteLater();
        m_lockPage = nullptr;
    }
}

void MainAppWidget::onAuthFinished(bool passed)
{
    if (passed)
        markActive();
    else
        m_lastActive = -1;
    rebuild();
    if (passed)
        loadQuickOpen();
}

void MainAppWidget::onPaused()
{
    if (!m_lockPage)
        markActive();
}

void MainAppWidget::onResumed()
{
    if (needAuth())
        rebuild();
    else
        markActive();
}

void MainAppWidget::toBackground()
{
    if (std::exchange(m_inBackground, true))
        return;
    onPaused();
}

void MainAppWidget::toForeground()
{
    if (!std::exchange(m_inBackground, false))
        return;
    onResumed();
}

bool MainAppWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow) {
        // The window losing the focus to another window of the program is no pause: by then the
        // program is still active.
        if (event->type() == QEvent::WindowDeactivate) {
            if (qGuiApp->applicationState() != Qt::ApplicationActive)
                toBackground();
        } else if (event->type() == QEvent::WindowActivate) {
            toForeground();
        }
    }
    return BasePage::eventFilter(watched, event);
}
