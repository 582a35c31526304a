/*
 * Builds the sheet that shows one bill in full. The constructor does nearly all the work from its
 * own copy of the bill: first the title row with its actions, then a scrolling body filled from
 * top to bottom through addRow, addImagesRow and addLinkedSections. Information rows are put into
 * the m_body layout and also noted as text in m_rows, so rowTexts() can be read without walking
 * the widgets. The action callbacks run later and reach the sheet through a QPointer. show()
 * creates the sheet under the home window and hands it to base::showSheet.
 */
#include "ui/common/billrow/BillPreviewSheet.h"

#include "core/functions.h"
#include "database/BillDao.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/billrow/BillHandler.h"
#include "ui/common/billrow/BillMoney.h"
#include "ui/common/billrow/BillRowPainter.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/image/ImagePreviewPage.h"
#include "ui/stat/StatSheets.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/date_utils.h"
#include "utils/logger.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
using Ink = StyledLabel::Ink;

// The ink is a function from theme to colour, not a fixed colour, so one label can be coloured for
// whichever theme is current. A weight of 0 is passed for text that is not bold, against 700 for
// bold.
QLabel *label(const QString &text, int size, Ink ink, bool bold = false, QWidget *parent = nullptr)
{
    return new StyledLabel(text, StyledLabel::inked(size, std::move(ink), bold ? 700 : 0), parent);
}

// A row that reacts to a tap.
class TapRow : public QWidget {
public:
    // May stay empty; the row then ignores taps, which is how plain information rows use it.
    std::function<void()> onTap;
    using QWidget::QWidget;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Qt sends the release to the widget that took the press, even when the pointer has left
        // it. The rect test therefore lets the user cancel a tap by sliding off the row.
        if (onTap && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            onTap();
    }
};

QPushButton *textAction(const QString &text, Ink ink, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // The colour is part of the style sheet text, so the whole text is built again for the theme
    // passed in. HexArgb keeps the alpha: the transparent ink of the close action becomes
    // #00000000, while a plain name() would drop the alpha and give visible black.
    AppTheme::follow(b, [b, ink = std::move(ink)](const Theme &t) {
        b->setStyleSheet(
            QStringLiteral(
                "QPushButton{border:none;padding:6px 10px;font-size:14px;color:%1;background:transparent;}"
                "QPushButton:hover{background:rgba(127,127,127,0.12);border-radius:6px;}")
                .arg(ink(t).name(QColor::HexArgb)));
    });
    return b;
}

// Both lines have stretch 1 and the label has none, so the title keeps its natural width and stays
// in the middle at any sheet width.
QWidget *titledDivider(const QString &title, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(16, 12, 16, 4);
    l->addWidget(new Divider(Qt::Horizontal, w), 1);
    l->addWidget(label(title, 12, inks::hint, false, w));
    l->addWidget(new Divider(Qt::Horizontal, w), 1);
    return w;
}
} // namespace

BillPreviewSheet::BillPreviewSheet(const Bill &bill, QWidget *parent)
    : QWidget(parent)
    , m_bill(bill)
{
    setObjectName(QStringLiteral("billPreviewSheet"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Title row with the actions.
    auto *head = new QWidget(this);
    auto *hl = new QHBoxLayout(head);
    hl->setContentsMargins(16, 10, 8, 6);
    hl->addWidget(label(S::bill_preview_title(), 18, inks::main, true, head));
    hl->addStretch(1);
    // Captures by reference, which holds because it is called only inside this constructor. The
    // click handlers outlive it, so they are moved into the connection. m_actions gets the texts
    // in button order, the undrawn close action included.
    auto addAction = [&](const QString &text, Ink ink, std::function<void()> fn) {
        QPushButton *b = textAction(text, std::move(ink), head);
        b->setObjectName(QStringLiteral("action_") + text);
        connect(b, &QPushButton::clicked, this, std::move(fn));
        hl->addWidget(b);
        m_actions << text;
    };
    // Turns null when the sheet is destroyed, so callbacks that may run late can test it before
    // touching the sheet.
    QPointer<BillPreviewSheet> self = this;
    QWidget *window = HomeWindow::of(parent) ? static_cast<QWidget *>(HomeWindow::of(parent)) : nullptr;
    // Gives the widget that follow-up pages and dialogs are opened from. The home window is
    // preferred because it is still there once the sheet has closed; the sheet itself stands in
    // when there is no such window.
    auto ctx = [self, window]() -> QWidget * { return window ? window : static_cast<QWidget *>(self.data()); };
    // Drawn in no colour: the sheet closes by a tap outside or a drag, but keyboard and screen
    // reader users still find a close action in the title row.
    addAction(
        S::common_close(), [](const Theme &) { return QColor(Qt::transparent); },
        [self] {
            if (self)
                closeOverlayOf(self);
        });
    if (m_bill.canRefund())
        addAction(S::refund_title(), inks::main, [self, ctx] {
            // The bill and the context are taken before the close, so nothing is read from the
            // sheet after closeOverlayOf. Keep this order here and in the edit action.
            const Bill b = self->m_bill;
            QWidget *c = ctx();
            closeOverlayOf(self);
            home_hooks::openRefundEditor(c, b, std::nullopt, true);
        });
    addAction(S::common_edit(), inks::main, [self, ctx] {
        const Bill b = self->m_bill;
        // Read at click time, not captured when the button is made: m_sourceBill is filled by
        // addLinkedSections, which runs at the end of this constructor.
        const auto src = self->m_sourceBill;
        QWidget *c = ctx();
        closeOverlayOf(self);
        bill_handler::onEditBill(c, b, src);
    });
    addAction(
        S::common_delete(), [](const Theme &t) { return t.errorColor; },
        [self, ctx] {
            // Unlike refund and edit, this action leaves the sheet open and passes the close on as
            // a callback. The sheet may already be gone when that runs, hence the inner test.
            bill_handler::onDeleteBill(ctx(), self->m_bill, [self] {
                if (self)
                    closeOverlayOf(self);
            });
        });
    outer->addWidget(head);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the viewport, so long values wrap inside it; with the
    // horizontal bar off there is no way to scroll sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new CardBox;
    body->setObjectName(QStringLiteral("previewBody"));
    body->setCorners({});
    QWidget *viewport = scroll->viewport();
    AppTheme::follow(viewport, [viewport](const Theme &t) {
        viewport->setStyleSheet(QStringLiteral("background:%1;").arg(t.cardColor.name()));
    });
    // Must be set before the first addRow, addImagesRow or addLinkedSections call, as they all
    // append to it.
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 16);
    m_body->setSpacing(0);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Money.
    const qint64 type = m_bill.type.value_or(-1);
    const BillMoneyItems items = BillDataHelper::getDisplayMoney(m_bill, true);
    QString moneyTitle = type == 3 ? S::title_pay_money() : (type == 2 ? S::tranfser_money() : S::money());
    {
        // Laid out by hand instead of through addRow, because the value is a column: the total on
        // top and up to three smaller lines below it.
        auto *row = new QWidget(body);
        auto *rl = new QHBoxLayout(row);
        rl->setContentsMargins(16, 12, 16, 12);
        rl->addWidget(label(moneyTitle, 14, inks::main, false, row), 0, Qt::AlignTop);
        rl->addStretch(1);
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        // A transfer's amount is in the main text colour.
        auto *total = label(
            items.totalText, 16, [type](const Theme &) { return base::getBillColor(int(type)); }, true, row);
        total->setAlignment(Qt::AlignRight);
        col->addWidget(total);
        QStringList sub;
        if (items.convertedText)
            sub << *items.convertedText;
        if (!items.extraLines.isEmpty())
            sub << items.extraLines.join(QStringLiteral(", "));
        const bool nc = m_bill.isNotCount(), nb = m_bill.isNotBudget();
        // The two flags share one line. With both set a single combined text is used, otherwise
        // the text of the one that is set.
        if (nc || nb)
            sub << (nc && nb ? S::bill_flag_both() : (nc ? S::bill_flag_not_count_short() : S::bill_flag_not_budget_short()));
        for (const QString &s : sub) {
            auto *l = label(
                s, 12, [](const Theme &t) { return t.textCaption; }, false, row);
            l->setAlignment(Qt::AlignRight);
            col->addWidget(l);
        }
        rl->addLayout(col);
        m_body->addWidget(row);
        // The column is noted as one value with line breaks: a total with a converted amount and a
        // flag gives three lines under one title.
        m_rows << qMakePair(moneyTitle, (QStringList{items.totalText} + sub).join(QLatin1Char('\n')));
    }
    if (items.baoxiaoText) {
        // Chooses the colour by comparing the two sums. With money 100, a baoxiaoMoney of 120
        // gives type 1, while 100 or 80 gives type 0; a missing sum counts as 0.
        const int bxType = items.baoxiaoMoney.value_or(0) > items.money ? 1 : 0;
        addRow(S::baoxiao_money(), *items.baoxiaoText, base::getBillColor(bxType), 16, true);
    }
    {
        // Stays empty when the bill has no category, and addRow then shows neither hand cursor nor
        // arrow.
        std::function<void()> tap;
        if (m_bill.category) {
            const Category cat = *m_bill.category;
            // The bill's own category: a shared book's may be missing from the local table.
            tap = [self, cat] {
                if (self)
                    stat_sheets::openCategoryStat(self, cat);
            };
        }
        addRow(S::category(), m_bill.getTitle(), QColor(), 14, false, tap);
    }
    if (m_bill.userName && !m_bill.userName->isEmpty())
        addRow(QStringLiteral("记账者"), *m_bill.userName);
    // A missing packId counts as -1 and so hides the row, as does a platform other than the two
    // below.
    if (home_hooks::isLoggedIn() && m_bill.packId.value_or(-1) > 0) {
        const qint64 platform = m_bill.platform.value_or(0);
        if (platform == 121 || platform == 120) {
            // The tab index must agree with the row's text: 121 shows the installment title and
            // opens tab 0, 120 shows the repeat title and opens tab 1.
            const int tab = platform == 121 ? 0 : 1;
            addRow(S::bill_source(), platform == 121 ? S::installment_list_title() : S::repeattask_list_title(), QColor(),
                   14, false, [self, tab] {
                       base::gotoPage(self, home_hooks::makePage(QStringLiteral("install_repeat"),
                                                                 S::repeattask_installment_title(),
                                                                 {{QStringLiteral("tab"), tab}}));
                   });
        }
    }
    if (m_bill.descinfo && !m_bill.descinfo->isEmpty()) {
        QString title = QStringLiteral("账户");
        // Tested before type 1, so a bill for which isAllSpend() holds gets this title whatever
        // its type.
        if (type == 5 || m_bill.isAllSpend())
            title = QStringLiteral("支出账户");
        else if (type == 1)
            title = QStringLiteral("入账账户");
        addRow(title, *m_bill.descinfo);
    }
    if (m_bill.time)
        addRow(S::time(), date_utils::time2DateTimeNoSecond(*m_bill.time));
    if (m_bill.hasBaoxiaoed()) {
        // extra is read without a test of its own, so this line relies on hasBaoxiaoed() being
        // true only when extra is set.
        addRow(QStringLiteral("报销时间"), date_utils::time2DateTimeNoSecond(m_bill.extra->baoxiaotime.value_or(0)));
        if (m_bill.targetact && !m_bill.targetact->isEmpty())
            addRow(QStringLiteral("报销入账账户"), *m_bill.targetact);
    }
    if (m_bill.hasImages())
        addImagesRow();
    if (m_bill.remark && !m_bill.remark->isEmpty()) {
        // The tap captures this copy, so copying the remark needs neither the sheet nor m_bill.
        const QString remark = *m_bill.remark;
        // The whole row copies; no arrow, as it leads nowhere.
        addRow(
            S::remark(), remark, QColor(), 14, false,
            [remark] { functions::copyToClipboard(remark, S::remark_has_copied()); }, false);
    }
    addLinkedSections();
    // Has to come last: it takes the spare height of a short bill and keeps the rows at the top. A
    // row added after it would sink to the bottom.
    m_body->addStretch(1);
}

// Adds one title and value row to the body and to m_rows. An invalid valueColor means the theme's
// subtitle colour; it is resolved inside the ink, so the default can change with the theme while a
// given colour stays fixed. The arrow appears only if onTap is set and arrow is true.
void BillPreviewSheet::addRow(const QString &title, const QString &value, const QColor &valueColor,
                              int valueSize, bool bold, std::function<void()> onTap, bool arrow)
{
    auto *row = new TapRow;
    row->setObjectName(QStringLiteral("previewRow"));
    row->setAccessibleName(title);
    row->onTap = onTap;
    if (onTap)
        row->setCursor(Qt::PointingHandCursor);
    auto *rl = new QHBoxLayout(row);
    rl->setContentsMargins(16, 12, 16, 12);
    rl->setSpacing(12);
    rl->addWidget(label(title, 14, inks::main, false, row), 0, Qt::AlignTop);
    auto *v = label(
        value, valueSize,
        [valueColor](const Theme &t) { return valueColor.isValid() ? valueColor : t.textSubtitle; }, bold,
        row);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->setWordWrap(true);
    // A label without text interaction leaves mouse events unhandled, so a tap on the value
    // reaches the TapRow beneath it.
    v->setTextInteractionFlags(Qt::NoTextInteraction);
    rl->addWidget(v, 1);
    if (onTap && arrow)
        rl->addWidget(new ArrowIndicator(row));
    m_body->addWidget(row);
    m_rows << qMakePair(title, value);
}

// Call it only when the bill has images, as m_bill.images is read without a test.
void BillPreviewSheet::addImagesRow()
{
    const bool mobile = Responsive::isMobile(this);
    // On a phone six thumbnails take 6 * (48 + 2) = 300 px; at the larger size they take 6 * (64 +
    // 2) = 396 px.
    const int size = mobile ? 48 : 64;
    const qreal radius = mobile ? 4 : 8;
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("previewImages"));
    auto *rl = new QHBoxLayout(row);
    rl->setContentsMargins(16, 12, 16, 12);
    // Six pictures must fit a phone: 2 px between them, as in the bill rows.
    rl->setSpacing(0);
    rl->addWidget(label(S::image(), 14, inks::main, false, row), 0, Qt::AlignTop);
    rl->addSpacing(12);
    rl->addStretch(1);
    // Every picture opens the full-screen preview at itself, with the others a swipe away.
    QList<FileItemPtr> items;
    // The list is completed before the thumbnails are made, because each tap captures a copy of
    // it. Both loops walk m_bill.images in the same order, so index i names the same picture in
    // either.
    for (const QString &key : *m_bill.images) {
        auto item = std::make_shared<FileItem>();
        item->url = Bill::getImageUrls(key, false);
        items << item;
    }
    QPointer<BillPreviewSheet> self(this);
    for (int i = 0; i < m_bill.images->size(); ++i) {
        QWidget *thumb =
            bill_item::buildBillImageItem(m_bill.images->at(i), size, radius, 2, [self, items, i] {
                if (self)
                    ImagePreviewPage::open(self, items, i, true);
            });
        // Replaces the general name given by buildBillImageItem, so each picture can be found by
        // its index.
        thumb->setObjectName(QStringLiteral("previewImage%1").arg(i));
        rl->addWidget(thumb, 0, Qt::AlignTop);
    }
    m_body->addWidget(row);
    m_rows << qMakePair(S::image(), QStringLiteral("%1").arg(m_bill.images->size()));
}

// Adds one of two sections or none: the source bill for a bill of type 20, or the refunds made
// from a bill that can be refunded. The linked rows are built with canClick off, so tapping one
// opens no second sheet.
void BillPreviewSheet::addLinkedSections()
{
    bill_item::RowOptions o;
    o.canClick = false;
    o.withDivider = false;
    o.showDate = true;
    BillDao dao;
    if (m_bill.type == 20) {
        std::optional<Bill> src;
        // Without extra or without a source id this is 0, and the database is not asked.
        const qint64 srcId = m_bill.extra ? m_bill.extra->refundSrcBillId.value_or(0) : 0;
        try {
            if (srcId > 0)
                src = dao.findById(srcId, true);
        } catch (const std::exception &e) {
            // A failed read leaves src empty, so it ends in the same "not found" text as a bill
            // that does not exist, and the sheet still opens.
            logger::w(QString::fromUtf8(e.what()));
        }
        if (src) {
            // Kept for sourceBill() and for the edit action, which passes it on to the editor.
            m_sourceBill = src;
            m_body->addWidget(titledDivider(S::refund_title_source_bill(), this));
            m_body->addWidget(bill_item::buildBillItemRow(0, src, 0.5, o));
            m_rows << qMakePair(S::refund_title_source_bill(), src->getTitle());
        } else {
            auto *l = label(S::refund_not_found_source_bill(), 12, inks::hint, false, this);
            l->setContentsMargins(16, 12, 16, 12);
            m_body->addWidget(l);
            m_rows << qMakePair(S::refund_title_source_bill(), S::refund_not_found_source_bill());
        }
    } else if (m_bill.canRefund() && m_bill.hasRefunded()) {
        QList<Bill> found;
        bool failed = false;
        try {
            // An id without a bill is skipped: of three ids with one missing, two rows are shown.
            // An exception is treated differently, as it drops the bills already found and leaves
            // just the message.
            for (qint64 id : m_bill.extra->getRefundBillIds())
                if (auto b = dao.findById(id, true))
                    found << *b;
        } catch (const std::exception &e) {
            logger::w(QString::fromUtf8(e.what()));
            failed = true;
        }
        if (failed) {
            auto *l = label(S::refund_not_found_record(), 12, inks::hint, false, this);
            l->setContentsMargins(16, 12, 16, 12);
            m_body->addWidget(l);
            return;
        }
        m_body->addWidget(titledDivider(S::refund_title_records(), this));
        for (const Bill &b : found) {
            m_body->addWidget(bill_item::buildBillItemRow(0, b, 0.5, o));
            m_rows << qMakePair(S::refund_title_records(), b.getTitle());
        }
    }
}

BillPreviewSheet *BillPreviewSheet::show(QWidget *context, const Bill &bill)
{
    // The home window is made the parent because the constructor looks for it from there to choose
    // the context of its actions.
    auto *sheet = new BillPreviewSheet(bill, HomeWindow::of(context));
    base::showSheet(context, sheet);
    return sheet;
}

void BillPreviewSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Painted from the current theme on each paint, so no colour is stored that could go stale.
    p.fillRect(rect(), AppTheme::current().cardColor);
}
