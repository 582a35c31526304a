#include "ui/base/HomeWindow.h"

#include "ui/base/BasePage.h"
#include "ui/base/Overlay.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/ToastLayer.h"
#include "utils/logger.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>

namespace {
// Marks overlays that belong to the lock layer.
constexpr const char *kOverLock = "kelora_overLock";
// The page stack's depth when an overlay was shown: a page pushed later covers it.
constexpr const char *kDepth = "kelora_pageDepth";
// Marks overlays closed because their page was destroyed: nothing of theirs gets the focus back.
constexpr const char *kOwnerGone = "kelora_ownerGone";
QPointer<HomeWindow> g_main;
} // namespace

HomeWindow::HomeWindow(QWidget *parent)
    : QWidget(parent)
    , m_pages(new QStackedWidget(this))
    , m_toasts(new ToastLayer(this))
{
    AppTheme::instance()->attach(this);
    connect(AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
    qApp->installEventFilter(this);
    restack();
}

HomeWindow::~HomeWindow()
{
    if (qApp)
        qApp->removeEventFilter(this);
    // Before the pages go: their destruction must not reach back into a half-destroyed window.
    for (const auto &o : std::as_const(m_overlays))
        delete o.data();
}

HomeWindow *HomeWindow::of(const QWidget *context)
{
    if (context) {
        if (auto *w = qobject_cast<HomeWindow *>(context->window()))
            return w;
    }
    return g_main;
}

HomeWindow *HomeWindow::main() { return g_main; }
void HomeWindow::setMain(HomeWindow *w) { g_main = w; }

void HomeWindow::pushPage(QWidget *page)
{
    m_pages->addWidget(page);
    // A page built before it had a parent holds the default palette; from here it follows the
    // window's theme palette. One that chose colours of its own (the black picture pages) keeps
    // them.
    if (!page->testAttribute(Qt::WA_SetPalette))
        page->setPalette(QPalette());
    m_pages->setCurrentWidget(page);
    showOverlaysOfTopPage();
    if (auto *bp = qobject_cast<BasePage *>(page))
        bp->start();
    page->setFocus();
    emit pageChanged();
}

bool HomeWindow::popPage()
{
    if (m_pages->count() <= 1)
        return false;
    QWidget *top = m_pages->widget(m_pages->count() - 1);
    m_pages->removeWidget(top);
    m_pages->setCurrentIndex(m_pages->count() - 1);
    top->hide();
    top->deleteLater();
    dismissOverlaysOf(top);
    showOverlaysOfTopPage();
    if (Overlay *o = topOverlay())
        o->setFocus();
    emit pageChanged();
    return true;
}

int HomeWindow::pageIndexOf(const QWidget *w) const
{
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (p->parentWidget() == m_pages)
            return m_pages->indexOf(p);
    return -1;
}

bool HomeWindow::popPage(QWidget *page)
{
    const int index = pageIndexOf(page);
    if (index <= 0)
        return false;
    if (index == m_pages->count() - 1)
        return popPage();
    // A page under the top one: the top page stays shown and keeps its focus.
    QWidget *gone = m_pages->widget(index);
    m_pages->removeWidget(gone);
    gone->hide();
    gone->deleteLater();
    dismissOverlaysOf(gone);
    // Overlays shown over that page or the ones above it now sit one page lower.
    for (const auto &o : std::as_const(m_overlays)) {
        if (!o)
            continue;
        const int depth = o->property(kDepth).toInt();
        if (depth > index)
            o->setProperty(kDepth, depth - 1);
    }
    emit pageChanged();
    return true;
}

bool HomeWindow::isCovered(const Overlay *o) const
{
    return !o->property(kOverLock).toBool() && o->property(kDepth).toInt() < m_pages->count();
}

void HomeWindow::showOverlaysOfTopPage()
{
    // A page opened from a sheet goes over it: the sheet waits hidden and comes back, as it was,
    // when that page closes.
    bool shown = false;
    for (const auto &o : std::as_const(m_overlays)) {
        if (!o || o->isClosing())
            continue;
        const bool covered = isCovered(o);
        if (covered == o->isHidden())
            continue;
        o->setVisible(!covered);
        if (!covered) {
            o->raise();
            shown = true;
        }
    }
    if (shown)
        restack();
}

QWidget *HomeWindow::topPage() const { return m_pages->currentWidget(); }

void HomeWindow::dismissOverlaysOf(const QWidget *root)
{
    if (!root)
        return;
    auto within = [root](const QWidget *w) { return w && (w == root || root->isAncestorOf(w)); };
    const auto overlays = m_overlays;
    for (const auto &o : overlays)
        if (o && (within(o->ownerPage()) || within(o->opener())))
            o->dismiss();
}

void HomeWindow::showOverlay(Overlay *overlay, QWidget *context)
{
    overlay->setParent(this);
    // Joining the window does not hand it the theme palette (a dialog's plain labels would stay
    // black on the dark panel): from here it follows the window's, as a pushed page does.
    if (!overlay->testAttribute(Qt::WA_SetPalette))
        overlay->setPalette(QPalette());
    // The overlay hangs on the innermost page holding context; one opened from another overlay
    // hangs on what that one hangs on.
    QWidget *opener = context == this ? nullptr : context;
    QWidget *owner = nullptr;
    for (QWidget *p = opener; p && p != this; p = p->parentWidget()) {
        if (auto *o = qobject_cast<Overlay *>(p)) {
            opener = o->opener();
            owner = o->ownerPage();
            break;
        }
        if (qobject_cast<BasePage *>(p) || p->parentWidget() == m_pages) {
            owner = p;
            break;
        }
    }
    overlay->setOpener(opener, owner);
    if (owner) {
        // A page can also go without being popped (the page beside the navigation is rebuilt).
        connect(owner, &QObject::destroyed, overlay, [overlay] {
            overlay->setProperty(kOwnerGone, true);
            overlay->dismiss();
        });
    }
    // It sits at its page's level: over a page that another one covers already, it waits hidden
    // until that page is on top again.
    const int ownerIndex = owner ? pageIndexOf(owner) : -1;
    overlay->setProperty(kDepth, ownerIndex >= 0 ? ownerIndex + 1 : std::max(1, int(m_pages->count())));
    m_overlays.append(overlay);
    // Keyboard focus comes back where it was when the overlay closes.
    QWidget *before = QApplication::focusWidget();
    if (before && before->window() == this)
        overlay->setReturnFocus(before);
    connect(overlay, &Overlay::closed, this, [this, o = QPointer<Overlay>(overlay)] {
        QPointer<QWidget> back = o ? o->returnFocus() : nullptr;
        m_overlays.removeAll(o);
        m_overlays.removeAll(nullptr);
        // One that waited under another page, or whose page is being destroyed, leaves the
        // focus where it is.
        if (!o || o->isHidden() || o->property(kOwnerGone).toBool())
            return;
        // Keyboard focus goes back to what is now on top: the widget that had it, if that is
        // still there.
        QWidget *holder = keyboardScope();
        if (!holder)
            holder = topPage();
        if (!holder)
            return;
        if (back && back->isVisible() && back->isEnabled() && holder->isAncestorOf(back))
            back->setFocus(Qt::OtherFocusReason);
        else
            holder->setFocus();
    });
    overlay->relayout();
    overlay->setEnabled(!m_lock || overlay->property(kOverLock).toBool());
    if (isCovered(overlay)) {
        overlay->hide();
        return;
    }
    overlay->show();
    overlay->raise();
    restack();
    overlay->setFocus();
}

void HomeWindow::showOverlayOverLock(Overlay *overlay)
{
    overlay->setProperty(kOverLock, true);
    showOverlay(overlay);
}

QWidget *HomeWindow::keyboardScope() const
{
    if (m_lock) {
        for (auto it = m_overlays.crbegin(); it != m_overlays.crend(); ++it)
            if (*it && !(*it)->isClosing() && (*it)->property(kOverLock).toBool())
                return *it;
        return m_lock;
    }
    return topOverlay();
}

Overlay *HomeWindow::topOverlay() const
{
    for (auto it = m_overlays.crbegin(); it != m_overlays.crend(); ++it)
        if (*it && !(*it)->isClosing() && !isCovered(*it))
            return *it;
    return nullptr;
}

int HomeWindow::overlayCount() const
{
    int n = 0;
    for (const auto &o : m_overlays)
        if (o && !o->isClosing() && !isCovered(o))
            ++n;
    return n;
}

bool HomeWindow::handleBack()
{
    if (m_lock)
        return false;
    if (Overlay *o = topOverlay()) {
        // The spinner answers the back key as it answers a tap: it stays while its work runs,
        // and a dismissible one tells its caller, who would otherwise wait on a closed spinner.
        if (o->kind() == Overlay::Kind::Loading) {
            o->tapBarrier();
            return o->isClosing();
        }
        o->dismiss();
        return true;
    }
    return popPage();
}

void HomeWindow::restack()
{
    m_pages->setGeometry(rect());
    for (const auto &o : std::as_const(m_overlays))
        if (o)
            o->relayout();
    if (m_lock) {
        m_lock->setGeometry(rect());
        m_lock->raise();
        for (const auto &o : std::as_const(m_overlays))
            if (o && o->property(kOverLock).toBool())
                o->raise();
    }
    m_toasts->setGeometry(rect());
    m_toasts->raise();
    if (m_debugOverlay) {
        m_debugOverlay->move(0, height() - m_debugOverlay->height());
        m_debugOverlay->raise();
    }
}

void HomeWindow::setLockLayer(QWidget *lock)
{
    if (m_lock == lock)
        return;
    if (m_lock)
        m_lock->hide();
    m_lock = lock;
    const bool locked = lock != nullptr;
    // Nothing under the lock may take a key or a click (Tab could otherwise reach it).
    m_pages->setEnabled(!locked);
    for (const auto &o : std::as_const(m_overlays))
        if (o)
            o->setEnabled(!locked || o->property(kOverLock).toBool());
    if (lock) {
        lock->setParent(this);
        lock->show();
        lock->setFocus();
    }
    restack();
}

void HomeWindow::setDebugOverlay(QWidget *overlay)
{
    overlay->setParent(this);
    m_debugOverlay = overlay;
    overlay->show();
    restack();
}

void HomeWindow::resizeEvent(QResizeEvent *e)
{
    restack();
    emit resized(e->size());
}

void HomeWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppTheme::current().canvasColor);
}

bool HomeWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        auto *w = qobject_cast<QWidget *>(watched);
        if (ke->key() == Qt::Key_Escape && ke->modifiers() == Qt::NoModifier && w && w->window() == this) {
            handleBack();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        // While an overlay is up the page beneath takes no key, even one that still holds the
        // focus: the key is dropped and the focus moves into the overlay. Nothing is greyed.
        // (Keys that the overlay's widgets leave unused pass on to this window, which ignores them.)
        auto *w = qobject_cast<QWidget *>(watched);
        QWidget *scope = w && w != this && w->window() == this ? keyboardScope() : nullptr;
        if (scope && w != scope && !scope->isAncestorOf(w)) {
            if (event->type() == QEvent::KeyPress)
                scope->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace base {
void gotoPage(QWidget *context, QWidget *page)
{
    HomeWindow *w = HomeWindow::of(context);
    if (!w) {
        logger::w(QStringLiteral("gotoPage: no main window"));
        page->deleteLater();
        return;
    }
    w->pushPage(page);
}

bool popPage(QWidget *context)
{
    HomeWindow *w = HomeWindow::of(context);
    return w && w->popPage(context);
}
} // namespace base
