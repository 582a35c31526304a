/*
 * Lays out two simple pages, each an app bar above an empty-state widget. The home page also has a
 * floating button that opens the bill editor through root_hooks, so a replaced opener is used here
 * too.
 */
#include "ui/startup/PlaceholderPages.h"

#include "texts/S.h"
#include "ui/common/Decorations.h"
#include "ui/theme/AppTheme.h"
#include "ui/startup/RootHooks.h"
#include "ui/widget/KLAppBar.h"

#include <QPainter>
#include <QVBoxLayout>

PlaceholderHomePage::PlaceholderHomePage(QWidget *parent)
    : BasePage(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    KLAppBar::Options o;
    o.title = S::app_name();
    o.implyLeading = false;
    col->addWidget(new KLAppBar(o, this));
    auto *body = new QWidget(this);
    auto *bl = new QVBoxLayout(body);
    bl->setContentsMargins(12, 12, 12, 12);
    auto *card = new CardBox(body);
    auto *cl = new QVBoxLayout(card);
    cl->setContentsMargins(0, 32, 0, 32);
    cl->addWidget(buildDefaultEmpty(QString(), card));
    bl->addWidget(card);
    // Takes the spare height, so the card keeps its own height at the top.
    bl->addStretch(1);
    col->addWidget(body, 1);
    // Kept out of the layout so that it floats over the body; resizeEvent() places it.
    auto *fab = new FabButton(S::add_bill(), this);
    fab->setObjectName(QStringLiteral("addBill"));
    connect(fab, &QAbstractButton::clicked, this, [this] { root_hooks::openBillEditor(this); });
    m_fab = fab;
}

void PlaceholderHomePage::resizeEvent(QResizeEvent *)
{
    // Keeps 24 pixels to the right and bottom edges: on a 400 x 500 page a 56 x 56 button goes to
    // (320, 420).
    if (m_fab)
        m_fab->move(width() - m_fab->width() - 24, height() - m_fab->height() - 24);
}

PlaceholderBillEditorPage::PlaceholderBillEditorPage(QWidget *parent)
    : BasePage(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    KLAppBar::Options o;
    o.title = QStringLiteral("记一笔");
    col->addWidget(new KLAppBar(o, this));
    col->addWidget(buildDefaultEmpty(QString(), this), 1);
}
