#include "ui/base/Overlay.h"

#include "responsive/Responsive.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitAnimations.h"

#include <QApplication>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QVariantAnimation>

namespace {
// The rounded surface behind an overlay's content.
class OverlayPanel : public QWidget {
public:
    OverlayPanel(Overlay::Kind kind, QWidget *parent)
        : QWidget(parent)
        , m_kind(kind)
    {
    }

    void setContent(QWidget *content)
    {
        m_content = content;
        content->setParent(this);
        content->setGeometry(rect());
    }

protected:
    // The content fills the panel exactly, whatever its own wishes: the overlay has sized the
    // panel to fit the window, and content taller than that scrolls inside (a layout would
    // stretch a content of height-for-width to its whole height and push its end out of the
    // window).
    void resizeEvent(QResizeEvent *) override
    {
        if (m_content)
            m_content->setGeometry(rect());
    }
    void paintEvent(QPaintEvent *) override
    {
        if (m_kind == Overlay::Kind::Loading)
            return;
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r = rect();
        if (m_kind == Overlay::Kind::Sheet) {
            // top corners 12, bottom square
            const qreal rad = 12;
            path.moveTo(r.left(), r.bottom() + 1);
            path.lineTo(r.left(), r.top() + rad);
            path.quadTo(r.left(), r.top(), r.left() + rad, r.top());
            path.lineTo(r.right() + 1 - rad, r.top());
            path.quadTo(r.right() + 1, r.top(), r.right() + 1, r.top() + rad);
            path.lineTo(r.right() + 1, r.bottom() + 1);
            path.closeSubpath();
            p.fillPath(path, t.cardColor);
        } else {
            path.addRoundedRect(r, 12, 12);
            p.fillPath(path, t.dialogBackground);
        }
    }

private:
    Overlay::Kind m_kind;
    QPointer<QWidget> m_content;
};
} // namespace

Overlay::Overlay(Kind kind, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_panel(new OverlayPanel(kind, this))
    , m_content(content)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    if (content) {
        static_cast<OverlayPanel *>(m_panel)->setContent(content);
        content->setPalette(QPalette()); // built without a parent: from here it follows the theme
    }
}

QRect Overlay::panelRect() const
{
    const int W = width();
    const int H = height();
    const QSizeF win(W, H);
    if (m_kind == Kind::Loading)
        return QRect(W / 2 - 56, H / 2 - 54, 112, 112); // the 100 px card with room for its shadow
    if (m_kind == Kind::Sheet) {
        const bool desktop = Responsive::isDesktop(win);
        const int pw = desktop ? W / 2 : W;
        int maxH = H;
        int minH = 0;
        if (desktop)
            maxH = int(H * 0.8);
        if (!m_fullHeight)
            maxH = qMin(maxH, int(H * 9.0 / 16.0));
        else if (!desktop) {
            minH = int(H * 0.4);
            maxH = int(H * 0.8);
        }
        int want = 0;
        if (m_content) {
            // A content's own size hint counts too: the height its layout gives for the width
            // takes a scrolled list at the scroll area's small hint, which would leave a list
            // sheet a strip with its rows cut.
            want = m_content->sizeHint().height();
            if (m_content->hasHeightForWidth())
                want = qMax(want, m_content->heightForWidth(pw));
            want = qBound(m_content->minimumHeight(), want, m_content->maximumHeight());
        }
        want = qBound(minH, want, maxH);
        return QRect((W - pw) / 2, H - want, pw, want);
    }
    // Dialog: the content decides its width within the window's margins.
    const int margin = Responsive::isSmallPhone(win) ? 24 : 40;
    const int maxW = qMax(200, W - 2 * margin);
    int pw = m_content ? m_content->sizeHint().width() : 300;
    pw = qBound(qMin(300, maxW), pw, qMin(maxW, 520));
    int ph = m_content ? (m_content->hasHeightForWidth() ? m_content->heightForWidth(pw) : m_content->sizeHint().height()) : 120;
    ph = qMin(ph, H - 48);
    return QRect((W - pw) / 2, (H - ph) / 2, pw, ph);
}

void Overlay::relayout()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    placePanel();
}

void Overlay::placePanel()
{
    QRect r = panelRect();
    // A sheet rises from below the window's bottom edge while it opens (and sinks when closing).
    if (m_kind == Kind::Sheet && m_progress < 1.0)
        r.translate(0, qRound((1.0 - m_progress) * r.height()));
    m_panel->setGeometry(r);
}

void Overlay::resizeEvent(QResizeEvent *) { placePanel(); }

bool Overlay::isAnimating() const { return m_anim && m_anim->state() == QAbstractAnimation::Running; }

void Overlay::animateTo(qreal target, int durationMs, std::function<void()> done)
{
    if (m_anim)
        m_anim->stop();
    else
        m_anim = new QVariantAnimation(this);
    m_anim->disconnect(this);
    m_anim->setStartValue(m_progress);
    m_anim->setEndValue(target);
    m_anim->setDuration(durationMs);
    m_anim->setEasingCurve(target > m_progress ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        placePanel();
        update();
    });
    connect(m_anim, &QVariantAnimation::finished, this, [done = std::move(done)] {
        if (done)
            done();
    });
    m_anim->start();
}

void Overlay::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_shownOnce || m_kind == Kind::Loading)
        return;
    m_shownOnce = true;
    if (!kit_anim::enabled())
        return;
    m_progress = 0.0;
    placePanel();
    animateTo(1.0, kit_anim::kDurationMs, {});
}

void Overlay::paintEvent(QPaintEvent *)
{
    if (m_kind == Kind::Loading)
        return;
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, qRound(0x8A * qBound(0.0, m_progress, 1.0))));
}

void Overlay::mousePressEvent(QMouseEvent *e)
{
    if (m_panel->geometry().contains(e->position().toPoint()) && m_kind != Kind::Loading)
        return;
    tapBarrier();
}

void Overlay::tapBarrier()
{
    if (m_closing)
        return;
    emit barrierTapped();
    if (m_barrierDismissible)
        dismiss();
}

bool Overlay::focusNextPrevChild(bool next)
{
    // The page beneath stays out of reach: the chain wraps around inside the overlay, and an
    // overlay without a focusable widget (the loading dialog) keeps the focus itself.
    QWidget *from = QApplication::focusWidget();
    if (!from || !isAncestorOf(from))
        from = this;
    for (QWidget *w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w != this && isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    if (from == this)
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Overlay::dismiss()
{
    if (m_closing)
        return;
    m_closing = true;
    // The overlay is gone for everyone at once; only its picture fades out.
    emit closed();
    if (!kit_anim::enabled() || !isVisible() || m_kind == Kind::Loading) {
        hide();
        deleteLater();
        return;
    }
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (QWidget *f = focusWidget())
        f->clearFocus();
    // A dialog box leaves at once; only its dimming fades. A sheet slides down.
    if (m_kind == Kind::Dialog)
        m_panel->hide();
    QPointer<Overlay> self(this);
    animateTo(0.0, kit_anim::kDurationMs * 4 / 5, [self] {
        if (self) {
            self->hide();
            self->deleteLater();
        }
    });
}

bool closeOverlayOf(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (auto *o = qobject_cast<Overlay *>(p)) {
            o->dismiss();
            return true;
        }
    }
    return false;
}
