/*
 * Builds and paints a page's top bar, makes the buttons that go into it, and animates a list back
 * to its top. Both constructors fill the options and then run build once, which puts the leading
 * button, title and actions in a row. A centred title stays outside that row's layout and is
 * placed again on every show, resize and layout request. The back button is created hidden, and
 * each show decides whether it appears. Taps that no button takes end in the bar's release
 * handler, or in the event filter of the wrapper for other bars.
 */
#include "ui/widget/KLAppBar.h"

#include "core/vibrate/vibrate.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/icons/KitIcons.h"

#include <QEasingCurve>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

KLAppBar::KLAppBar(const Options &o, QWidget *parent)
    : QWidget(parent)
    , m_o(o)
{
    build();
}

KLAppBar::KLAppBar(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    m_o.title = title;
    build();
}

// Must run once, after m_o is complete: it creates the layout and takes the option widgets in as
// children.
void KLAppBar::build()
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 8, 0);
    row->setSpacing(0);

    QWidget *leading = m_o.leading;
    // A leading icon takes precedence over a leading widget, which then is not added to the row.
    if (m_o.leadingIcon != KIcon::None) {
        auto *b = new IconButton(m_o.leadingIcon, this);
        b->setToolTip(S::common_close());
        connect(b, &QAbstractButton::clicked, this, [this] { base::popPage(this); });
        leading = b;
    }
    if (leading) {
        row->addWidget(leading);
    } else if (m_o.implyLeading) {
        auto *b = new IconButton(KIcon::Back, this);
        b->setToolTip(QStringLiteral("返回"));
        // Whether the page can go back is unknown before it is on a stack, so showEvent settles
        // it.
        b->hide();
        connect(b, &QAbstractButton::clicked, this, [this] { base::popPage(this); });
        m_back = b;
        row->addWidget(b);
    }

    QWidget *titleView = m_o.titleWidget;
    // m_title is set only here; with a caller's title widget it stays null, and the other methods
    // test for that.
    if (!titleView) {
        m_title = new StyledLabel(m_o.title, [](const Theme &t) { return t.titleLarge.withWeight(600); }, this);
        m_title->setAlignment(m_o.centerTitle ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        titleView = m_title;
    }
    // With nothing in front, the 4 px margin and this gap start a left-aligned title at 16.
    if (leading || m_back)
        row->addSpacing(4);
    else
        row->addSpacing(12);
    if (m_o.centerTitle) {
        // A centred title is centred on the bar, not on the room the buttons leave; it is placed
        // by hand over an empty stretch.
        m_titleView = titleView;
        if (titleView->parentWidget() != this)
            titleView->setParent(this);
        // setParent hides a widget, so it has to be shown again explicitly.
        titleView->show();
        // Taken before the stretch is added, so it is the stretch's own index: leading items have
        // lower indexes and actions higher ones. placeCentredTitle relies on this.
        m_titleSlot = row->count();
        row->addStretch(1);
    } else {
        row->addWidget(titleView, 1);
        row->addStretch(0); // a title that cannot grow leaves the room here, not between the buttons
    }
    for (QWidget *a : std::as_const(m_o.actions)) {
        // A fixed width leaves the spare room to the title; the vertical policy stays as the
        // action had it.
        a->setSizePolicy(QSizePolicy::Fixed, a->sizePolicy().verticalPolicy());
        row->addWidget(a);
    }
    // paintEvent looks its colours up each time, so a repaint is enough to follow the theme.
    connect(AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

void KLAppBar::setTitle(const QString &t)
{
    // With a caller's title widget only this stored text changes, not what is on screen.
    m_o.title = t;
    if (m_title)
        m_title->setText(t);
}

QString KLAppBar::title() const { return m_title ? m_title->text() : m_o.title; }

bool KLAppBar::hasTapAction() const { return m_o.scrollToTopTarget || bool(m_o.onTap); }

bool KLAppBar::showsDivider() const { return m_o.withDivider && !AppTheme::isDark(); }

void KLAppBar::showEvent(QShowEvent *)
{
    // Checked at every show, because the same bar may be shown again with a different stack. The
    // button appears only when there is more than one page and the top page is an ancestor of this
    // bar.
    if (m_back) {
        HomeWindow *w = HomeWindow::of(this);
        bool canPop = false;
        if (w && w->pageCount() > 1) {
            // the bar's page is on the stack above the root
            for (QWidget *p = parentWidget(); p; p = p->parentWidget())
                if (p == w->topPage())
                    canPop = true;
        }
        m_back->setVisible(canPop);
    }
    // Comes after the back button's visibility is settled, since a visible button narrows the
    // title's room.
    placeCentredTitle();
}

void KLAppBar::resizeEvent(QResizeEvent *)
{
    placeCentredTitle();
}

bool KLAppBar::event(QEvent *e)
{
    const bool r = QWidget::event(e);
    // A layout request arrives when a button or the title changes its size or visibility, which
    // can move the free room without resizing the bar.
    if (e->type() == QEvent::LayoutRequest)
        placeCentredTitle();
    return r;
}

// Finds the free room between the buttons on both sides of the slot, then fits the title into it.
// It does nothing for a title that the layout places itself.
void KLAppBar::placeCentredTitle()
{
    if (m_titleSlot < 0 || !layout())
        return;
    // Brings the button positions up to date before they are read below.
    layout()->activate();
    int left = 12;
    int right = width() - 8;
    for (int i = 0; i < layout()->count(); ++i) {
        QWidget *w = layout()->itemAt(i)->widget();
        // Spacers have no widget, and a hidden button must not reserve room.
        if (!w || w->isHidden())
            continue;
        // right() is the last pixel inside, so + 1 gives the edge and 4 is the gap. A button
        // covering 4 to 43 moves left to 48.
        if (i < m_titleSlot)
            left = std::max(left, w->geometry().right() + 1 + 4);
        else
            right = std::min(right, w->geometry().left() - 4);
    }
    const int mid = width() / 2;
    // The tighter side limits both halves. In a bar 400 wide with left 48 and right 312, half is
    // min(152, 112) = 112: a title of 200 is centred in the 224 px from 88, while one of 250 gets
    // the whole room from 48 to 312. If the buttons overlap, half turns negative and the width is
    // held at 0.
    const int half = std::min(mid - left, right - mid);
    const int needed = m_titleView->sizeHint().width();
    // Centred on the bar when the title fits there; else in the room between the buttons. A label
    // centres its own text; another view gets its own width.
    QRect r = 2 * half >= needed ? QRect(mid - half, 0, 2 * half, height())
                                 : QRect(left, 0, std::max(0, right - left), height());
    if (m_titleView != m_title && r.width() > needed)
        r = QRect(r.center().x() - needed / 2, 0, needed, height());
    m_titleView->setGeometry(r);
}

void KLAppBar::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.fillRect(rect(), m_o.backgroundColor.isValid() ? m_o.backgroundColor : t.surface);
    if (showsDivider())
        p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), t.dividerColor);
}

void KLAppBar::mouseReleaseEvent(QMouseEvent *e)
{
    // A release outside the bar, after dragging off it, does not count as a tap.
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
        return;
    // The scroll target wins over onTap when both are set. The bar keeps a plain pointer to it, so
    // the scroll area must outlive the bar's use.
    if (m_o.scrollToTopTarget)
        base::commonScrollToTop(m_o.scrollToTopTarget);
    else if (m_o.onTap)
        m_o.onTap();
}

namespace {
// An icon button showing a packaged image tinted in one colour (the toolbar text colour when
// none is given, following theme changes).
class AssetIconButton : public QAbstractButton {
public:
    // Created without a parent; the layout it is added to gives it one.
    AssetIconButton(const QString &asset, const QColor &color)
        : m_asset(asset)
        , m_color(color)
    {
        setObjectName(QStringLiteral("barActionAsset"));
        setProperty("iconAsset", asset);
        setCursor(Qt::PointingHandCursor);
        // Makes entering and leaving repaint the button, which the underMouse() highlight needs.
        setAttribute(Qt::WA_Hover);
        setAccessibleName(QString());
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
    }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    // The focus circle is for keyboard users; a window handing its first focus here shows nothing.
    void focusInEvent(QFocusEvent *e) override
    {
        // Set before the base handler, because that one requests the repaint that reads the flag.
        m_keyFocus = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
        QAbstractButton::focusInEvent(e);
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        m_keyFocus = false;
        QAbstractButton::focusOutEvent(e);
    }
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The circle is twice as strong while pressed. In a 40 x 40 button it is 38 across, and
        // the 24 px icon keeps 8 px on each side.
        if (underMouse() || isDown() || (hasFocus() && m_keyFocus)) {
            QColor h = t.textMain;
            h.setAlphaF(isDown() ? 0.12 : 0.06);
            p.setPen(Qt::NoPen);
            p.setBrush(h);
            const qreal d = std::min(width(), height()) - 2;
            p.drawEllipse(QRectF((width() - d) / 2.0, (height() - d) / 2.0, d, d));
        }
        const QColor c = m_color.isValid() ? m_color : t.toolbarText.color;
        // Tinted for the screen's pixel ratio so that it stays sharp; a null pixmap leaves just
        // the highlight.
        const QPixmap pm = kit_icons::tinted(m_asset, QSize(24, 24), c, devicePixelRatioF());
        if (!pm.isNull())
            p.drawPixmap(QPointF((width() - 24) / 2.0, (height() - 24) / 2.0), pm);
    }

private:
    QString m_asset;
    QColor m_color;
    bool m_keyFocus = false;
};
} // namespace

QWidget *KLAppBar::buildSimpleBarAction(std::function<void()> onPressed, KIcon icon, const QString &title,
                                        const QString &tooltip, const QColor &iconColor)
{
    // iconAsset and titleTextStyle stay unset, so the result is an icon button or a plain text
    // button.
    BarAction a;
    a.icon = icon;
    a.title = title;
    a.tooltips = tooltip;
    a.iconColor = iconColor;
    return buildSimpleBarAction(std::move(onPressed), a);
}

QWidget *KLAppBar::buildHelpAction(std::function<void()> onPressed)
{
    BarAction a;
    // No icon is set, so the call below takes the packaged-image branch.
    a.iconAsset = QStringLiteral("assets/icons/ic_help.svg");
    a.tooltips = S::common_help();
    return buildSimpleBarAction(std::move(onPressed), a);
}

// Answers a button without a parent; passing it in Options::actions lets build adopt it.
QWidget *KLAppBar::buildSimpleBarAction(std::function<void()> onPressed, const BarAction &a)
{
    const QColor base = AppTheme::current().toolbarText.color;
    QAbstractButton *b;
    if (a.icon != KIcon::None) {
        auto *ib = new IconButton(a.icon);
        if (a.iconColor.isValid())
            ib->setIconColor(a.iconColor);
        ib->setToolTip(a.tooltips);
        ib->setAccessibleName(QString());
        b = ib;
    } else if (!a.iconAsset.isEmpty()) {
        b = new AssetIconButton(a.iconAsset, a.iconColor);
        b->setToolTip(a.tooltips);
    } else {
        auto *kb = new KitButton(a.title, KitButton::Kind::Text);
        // A given text style decides the colour alone: if its colour is invalid, iconColor is not
        // consulted and the theme's toolbar colour is used. A style weight of 0 leaves the
        // button's own weight, while having no style sets 400.
        const QColor given = a.titleTextStyle ? a.titleTextStyle->color : a.iconColor;
        kb->setTextColor(given.isValid() ? given : base);
        if (a.titleTextStyle) {
            kb->setTextPixelSize(a.titleTextStyle->size);
            if (a.titleTextStyle->weight > 0)
                kb->setTextWeight(a.titleTextStyle->weight);
        } else {
            kb->setTextWeight(400);
        }
        // Without a colour of its own the title is in the bar's text colour, which changes with
        // the theme while the page is open.
        if (!given.isValid())
            QObject::connect(AppTheme::instance(), &AppTheme::changed, kb,
                             [kb] { kb->setTextColor(AppTheme::current().toolbarText.color); });
        kb->setPaddings(12, 8);
        b = kb;
    }
    // The lambda holds its own copy of onPressed, which lives as long as the button. An empty one
    // still vibrates.
    QObject::connect(b, &QAbstractButton::clicked, b, [onPressed] {
        vibrate::vibrate_click();
        if (onPressed)
            onPressed();
    });
    return b;
}

ClickableAppBar::ClickableAppBar(QWidget *child, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
    setFixedHeight(KLAppBar::kHeight);
    // Only the child is watched. Releases that a label inside it ignores are passed up to the
    // child and so count as taps too.
    child->installEventFilter(this);
}

bool ClickableAppBar::eventFilter(QObject *watched, QEvent *event)
{
    // Taps on the bar itself (not on its buttons, which take their own clicks).
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        auto *w = qobject_cast<QWidget *>(watched);
        // The position is relative to the watched widget, so it is tested against that widget's
        // rectangle.
        if (me->button() == Qt::LeftButton && w && w->rect().contains(me->position().toPoint()) && m_onTap)
            m_onTap();
    }
    // The event is not consumed, so a child with a tap action of its own runs that as well.
    return QWidget::eventFilter(watched, event);
}

namespace base {
void commonScrollToTop(QScrollArea *area)
{
    if (!area || !area->widget())
        return;
    QScrollBar *bar = area->verticalScrollBar();
    // The scroll bar owns the animation, so it ends with the bar if the page closes midway;
    // otherwise it deletes itself when done.
    auto *anim = new QPropertyAnimation(bar, "value", bar);
    anim->setDuration(1000);
    anim->setStartValue(bar->value());
    anim->setEndValue(0);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Two control points and the end point. The curve starts at (0, 0) by itself and must end at
    // (1, 1) to finish on the end value.
    curve.addCubicBezierSegment(QPointF(0.075, 0.82), QPointF(0.165, 1.0), QPointF(1.0, 1.0));
    anim->setEasingCurve(curve);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}
} // namespace base
