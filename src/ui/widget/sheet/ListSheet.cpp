/*
 * Builds list sheets: a title row with actions above a scrolling body of rows, with a spinner over
 * them. The widgets are created on the first size request or showing, and from then on rebuildRows
 * is the one path that brings rows, placeholder, title text and actions in line with the items.
 * The first showing also starts the load when the sheet needs one, and the loading flag decides
 * between spinner and empty placeholder. A ready-made sheet of text options sits on top, taking
 * its items up front instead of loading them.
 */
#include "ui/widget/sheet/ListSheet.h"

#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/Decorations.h"
#include "ui/common/LayoutClear.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/netimage/NetImageView.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/ActivityIndicator.h"
#include "ui/widget/KitButton.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace base {
Overlay *showSheet(QWidget *context, QWidget *content, bool isFullHeight)
{
    auto *o = new Overlay(Overlay::Kind::Sheet, content);
    o->setFullHeight(isFullHeight);
    // Without a window to hold it the overlay is still returned, but it is already due for
    // deletion once control is back in the event loop, so a caller must not keep the pointer.
    if (HomeWindow *w = HomeWindow::of(context))
        w->showOverlay(o, context);
    else
        o->deleteLater();
    return o;
}
} // namespace base

namespace {
// The title row: title (and subtitle) at the start, actions at the end, a line below.
class SheetTitleRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRectF(0, height() - 1, width(), 1), AppTheme::current().dividerColor);
    }
};
} // namespace

ListSheetBase::ListSheetBase(const Fields &f, QWidget *parent)
    : QWidget(parent)
    , m_fields(f)
{
}

// Building cannot happen in the constructor, because the virtual hooks called here would not yet
// reach the derived sheet. Both sizeHint and showEvent call this, whichever comes first.
void ListSheetBase::ensureBuilt()
{
    if (m_built)
        return;
    // Set before any widget is made, so that a size request arriving during the build does not
    // start a second one.
    m_built = true;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (m_fields.title) {
        m_titleRow = buildTitle(*m_fields.title, m_fields.subtitle);
        col->addWidget(m_titleRow);
    }
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("kitScrollBody"));
    body->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(body);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // This stretch keeps short lists at the top. It must stay the last item of the layout:
    // rebuildRows inserts before it and clears everything but it.
    m_rows->addStretch(1);
    m_scroll->setWidget(body);
    m_scroll->viewport()->setAutoFillBackground(false);
    col->addWidget(m_scroll, 1);
    m_painted = buildPaintedRows();
    if (m_painted)
        col->addWidget(m_painted, 1);
    m_spinner = new ActivityIndicator(32, this);
    // The loading flag starts out true, so needLoad is what keeps the spinner hidden on a sheet
    // that was given its items.
    m_spinner->setVisible(needLoad() && m_loading);
    rebuildRows();
}

QWidget *ListSheetBase::buildTitle(const QString &title, const std::optional<QString> &subtitle)
{
    auto *row = new SheetTitleRow(this);
    auto *h = new QHBoxLayout(row);
    const QList<ActionItem> actions = buildActions();
    // The narrower right margin allows for the buttons' own padding. It is chosen once, from the
    // actions present at build time; refreshActions does not change it.
    h->setContentsMargins(16, 12, actions.isEmpty() ? 16 : 4, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *t = new StyledLabel(shownTitle(title), [this](const Theme &th) { return getTitleStyle(th); }, row);
    // refreshActions finds this label, and the action box below, by object name, so the names must
    // match there.
    t->setObjectName(QStringLiteral("sheetTitle"));
    texts->addWidget(t);
    if (subtitle) {
        auto *s = new StyledLabel(*subtitle, roles::hint, row);
        texts->addWidget(s);
    }
    h->addLayout(texts, 1);
    // The actions may depend on the loaded rows: rebuildRows refreshes this box.
    auto *box = new QWidget(row);
    box->setObjectName(QStringLiteral("sheetActions"));
    auto *bh = new QHBoxLayout(box);
    bh->setContentsMargins(0, 0, 0, 0);
    for (const ActionItem &a : actions)
        bh->addWidget(buildActionButton(a));
    h->addWidget(box);
    return row;
}

void ListSheetBase::refreshActions()
{
    if (m_titleRow && m_fields.title)
        if (auto *t = m_titleRow->findChild<StyledLabel *>(QStringLiteral("sheetTitle")))
            t->setText(shownTitle(*m_fields.title));
    // A title row from an overriding buildTitle may lack this box; the actions are then left
    // alone.
    QWidget *box = m_titleRow ? m_titleRow->findChild<QWidget *>(QStringLiteral("sheetActions")) : nullptr;
    if (!box)
        return;
    QLayout *l = box->layout();
    base::clearLayout(l);
    for (const ActionItem &a : buildActions())
        l->addWidget(buildActionButton(a));
}

QWidget *ListSheetBase::buildActionButton(const ActionItem &item)
{
    auto *b = new KitButton(item.label, KitButton::Kind::Text);
    b->setTextPixelSize(14);
    b->setTextWeight(700);
    AppTheme::follow(b, [b](const Theme &t) { b->setTextColor(t.hintColor); });
    b->setPaddings(8, 6);
    b->setAccessibleName(item.label);
    // The label, then its 20 px icon; an action without one keeps that place empty.
    b->setTrailingIcon(item.icon);
    b->setKeepTrailingIconPlace(true);
    // The callback is copied into the connection because the item is usually a temporary of the
    // loop that builds the buttons.
    connect(b, &KitButton::activated, this, [fn = item.onTap] {
        if (fn)
            fn();
    });
    return b;
}

// May be called before the widgets exist: the flag is kept, and ensureBuilt reads it for the
// spinner.
void ListSheetBase::setLoading(bool on)
{
    const bool changed = m_loading != on;
    m_loading = on;
    if (m_spinner)
        m_spinner->setVisible(needLoad() && on);
    // The empty placeholder depends on the flag.
    if (changed && itemCount() == 0)
        rebuildRows();
}

// Asks for the spinner's own hidden flag rather than isVisible, which would be false as long as
// the sheet itself is not on screen.
bool ListSheetBase::isSpinnerVisible() const { return m_spinner && !m_spinner->isHidden(); }

// Throws away all rows and builds them anew from the current items. Before the first build it does
// nothing, since ensureBuilt ends by calling it.
void ListSheetBase::rebuildRows()
{
    if (!m_built)
        return;
    // Stops at one item, the trailing stretch. Row widgets go through deleteLater because a row's
    // own tap handler may have led here; the layout item belongs to the caller after takeAt and is
    // deleted directly.
    while (m_rows->count() > 1) {
        QLayoutItem *it = m_rows->takeAt(0);
        if (QWidget *w = it->widget())
            w->deleteLater();
        delete it;
    }
    int n = itemCount();
    m_rowsShown = 0;
    if (n == 0 && !m_loading) {
        if (QWidget *ph = buildEmptyPlaceHolder()) {
            m_rows->insertWidget(0, ph);
            m_rowsShown = 1;
        }
    }
    if (m_painted) {
        // The placeholder stays in the scrolled body; the painted view shows the items.
        m_scroll->setVisible(n == 0);
        m_painted->setVisible(n > 0);
        // Runs for an empty list too, so the painted view can drop its former rows.
        fillPaintedRows();
    } else {
        for (int i = 0; i < n; ++i) {
            m_rows->insertWidget(i, buildItemAt(i));
            ++m_rowsShown;
        }
    }
    refreshActions();
    updateGeometry();
    // A new row count can change the wanted height. The overlay is looked for exactly two parents
    // up; in any other nesting the cast gives null and no relayout is asked for.
    if (auto *o = qobject_cast<Overlay *>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
        o->relayout();
}

QWidget *ListSheetBase::rowAt(int i) const
{
    // The bound is the number of rows shown, not the layout's count, which includes the stretch.
    if (!m_rows || i < 0 || i >= m_rowsShown)
        return nullptr;
    QLayoutItem *it = m_rows->itemAt(i);
    return it ? it->widget() : nullptr;
}

QSize ListSheetBase::sizeHint() const
{
    // The height depends on the real rows, and the hint can be asked for before the first showing,
    // so they are built here despite the const.
    auto *self = const_cast<ListSheetBase *>(this);
    self->ensureBuilt();
    if (!m_fields.shrinkWrap)
        return {400, 100000}; // fills what the sheet allows
    int h = m_titleRow ? m_titleRow->sizeHint().height() : 0;
    for (int i = 0; i < m_rowsShown; ++i)
        if (QWidget *w = rowAt(i))
            h += w->sizeHint().height();
    // A shrinking sheet has a minimum height: a 50 px title and one 45 px row add up to 95, which
    // becomes 120.
    return {400, qMax(h, m_titleRow ? 120 : 64)};
}

void ListSheetBase::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (m_spinner)
        m_spinner->move((width() - 32) / 2, (height() - 32) / 2);
}

void ListSheetBase::showEvent(QShowEvent *e)
{
    ensureBuilt();
    // The spinner is in no layout, and the resize before the first showing may have come before it
    // existed, so it is centred here as well.
    if (m_spinner)
        m_spinner->move((width() - 32) / 2, (height() - 32) / 2);
    QWidget::showEvent(e);
    // Hiding and showing the sheet again must not load again.
    if (m_firstShown)
        return;
    m_firstShown = true;
    if (needLoad()) {
        // The first load starts right after the first frame.
        QPointer<ListSheetBase> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->startFirstLoad();
        });
    }
}

namespace {
// One tappable option: optional picture, title and optional hint, with a line along its top edge.
// Empty picture or hint texts create no widget, so they take no space.
class OptionRow : public QWidget {
public:
    OptionRow(const QString &text, const QString &hint, const QString &iconSvg, const std::optional<TextStyle> &titleStyle,
              std::function<void()> onTap, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(16);
        if (!iconSvg.isEmpty()) {
            const int s = SimpleOptionListSheet::kIconSize;
            auto *pic = new NetImageView(QUrl(iconSvg), QSize(s, s), NetImageLoader::Fit::Contain, 0, this);
            pic->setObjectName(QStringLiteral("optionIcon"));
            row->addWidget(pic, 0, Qt::AlignVCenter);
        }
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        StyledLabel::Role role = roles::bodyMedium;
        if (titleStyle)
            role = StyledLabel::fixed(*titleStyle);
        auto *t = new StyledLabel(text, role, this);
        t->setObjectName(QStringLiteral("optionTitle"));
        col->addWidget(t);
        if (!hint.isEmpty())
            col->addWidget(new StyledLabel(hint, roles::hint, this));
        row->addLayout(col, 1);
        // Makes the row repaint when the pointer enters or leaves, which the tint in paintEvent
        // relies on.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const Theme &t = AppTheme::current();
        if (underMouse()) {
            QColor h = t.textMain;
            h.setAlphaF(0.04);
            p.fillRect(rect(), h);
        }
        p.fillRect(QRectF(0, 0, width(), 1), t.dividerColor);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Letting go outside the row cancels the tap.
        if (rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};
} // namespace

// The options are passed as preset items, so needLoad is false and showing the sheet starts no
// load. The sheet shrinks to its rows' height.
SimpleOptionListSheet::SimpleOptionListSheet(const QStringList &options, const std::optional<QString> &title,
                                             std::function<void(int, const QString &)> onSelect, const QStringList &hints,
                                             std::function<QWidget *(int)> builder, QWidget *parent)
    : AbsListSheet<QString>(Fields{title, std::nullopt, true}, QList<QString>(options), parent)
    , m_onSelect(std::move(onSelect))
    , m_hints(hints)
    , m_builder(std::move(builder))
{
}

QWidget *SimpleOptionListSheet::buildItem(const QString &item, int index)
{
    // A builder replaces the whole row: hint, picture, title style and onSelect are not applied,
    // so its widget must handle taps itself.
    if (m_builder)
        return m_builder(index);
    // The hint list may be shorter than the options; rows past its end get none.
    const QString hint = index < m_hints.size() ? m_hints.at(index) : QString();
    // Callers give one address per option; a missing one leaves the row without a picture.
    const QString icon = index < m_iconSvg.size() ? m_iconSvg.at(index) : QString();
    return new OptionRow(item, hint, icon, m_titleStyle, [this, index, item] {
        if (m_onSelect)
            m_onSelect(index, item);
    });
}
