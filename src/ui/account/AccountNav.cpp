/*
 * Gives the account screens a common way to close a page, lay out a form and greet the user.
 * buildFormScroller() nests a form in a padded box, a FormWidthFrame and a scroll area, so that it
 * narrows on wide windows and scrolls when it is too tall.
 */
#include "ui/account/AccountNav.h"

#include "texts/S.h"
#include "ui/widget/dialog/KLDialogReact.h"

#include "ui/base/HomeWindow.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/SmallViews.h"

#include "responsive/Responsive.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Narrows the form like WidthResponsiveFrame does, but through layout margins so that the
// form's height reaches the scroll area.
class FormWidthFrame : public QWidget {
public:
    FormWidthFrame(QWidget *content, QWidget *parent) : QWidget(parent)
    {
        m_row = new QHBoxLayout(this);
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->addWidget(content);
    }

protected:
    // The window's size picks the share f, but the margins are cut from this frame's own width.
    // Desktop landscape at a width of 1000 gives f = 0.4 and side = 300, which leaves 400 for the
    // content.
    void resizeEvent(QResizeEvent *e) override
    {
        const QSizeF s = Responsive::windowSize(this);
        double f = 1.0;
        switch (Responsive::layoutOf(s)) {
        case Responsive::Layout::Mobile: f = 1.0; break;
        case Responsive::Layout::Tablet: f = Responsive::isLandscape(s) ? 0.6 : 0.8; break;
        case Responsive::Layout::Desktop: f = Responsive::isLandscape(s) ? 0.4 : 0.6; break;
        }
        const int side = int(width() * (1.0 - f) / 2);
        if (m_row->contentsMargins().left() != side)
            m_row->setContentsMargins(side, 0, side, 0);
        QWidget::resizeEvent(e);
    }

private:
    QHBoxLayout *m_row;
};
} // namespace

namespace account_nav {

// Pops only when this page is the top one, because popping at another time would close the page
// that covers it. Null is ignored.
void closePage(QWidget *page)
{
    if (!page)
        return;
    HomeWindow *w = HomeWindow::of(page);
    if (w && w->topPage() == page) {
        w->popPage();
        return;
    }
    // Deletion is deferred because the call can come from one of the page's own event handlers, as
    // it does in LoginPage.
    page->hide();
    page->deleteLater();
}

QWidget *buildFormScroller(QWidget *form, QWidget *parent, int sideMargin, int topMargin)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget(scroll);
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    auto *padded = new QWidget(inner);
    auto *pl = new QVBoxLayout(padded);
    pl->setContentsMargins(sideMargin, topMargin, sideMargin, topMargin);
    pl->addWidget(form);
    col->addWidget(new FormWidthFrame(padded, inner));
    // Takes up the spare height, so a short form stays at the top.
    col->addStretch(1);
    scroll->setWidget(inner);
    // The page's own background shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    return scroll;
}

// Returns a changed copy of the theme's title font: the size is fixed at 20 pixels whatever the
// theme says.
QFont headingFont()
{
    QFont f = AppTheme::current().titleLarge.font();
    f.setPixelSize(20);
    f.setBold(true);
    return f;
}

void addGreeting(QVBoxLayout *column, QWidget *form)
{
    auto *hi = new QLabel(S::common_hi(), form);
    hi->setFont(headingFont());
    auto *welcome = new QLabel(S::common_welcome(), form);
    welcome->setFont(headingFont());
    column->addWidget(hi);
    column->addWidget(welcome);
    column->addSpacing(32);
}

void showThirdLoginDesktopNotice(QWidget *context)
{
    platform_utils::DialogReactArgs args;
    args.withCancel = false;
    args.confirmText = S::common_i_see();
    platform_utils::showDialogReact(context, S::common_tips(), S::login_by_third_hint_for_pc(), args);
}
} // namespace account_nav
