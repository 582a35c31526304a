/*
 * Builds the page on which a bill is entered or edited and ties its widgets to one
 * SubmitBillState. Tabs, category grids, keypad, chips and sheets write into that state; its
 * change signals then run the refresh functions, which redraw the amount line, the colours and the
 * chips from the current values. One keypad serves the amount, the fee and the coupon: feeCheck
 * and couponCheck decide which of them receives the typed text. A change of window width
 * rearranges the same widgets instead of building new ones. Callbacks given to sheets and dialogs
 * hold the page through a QPointer, because it may be gone when they run.
 */
#include "ui/bill/SubmitBillPage.h"

#include "core/config/UserApiConfigs.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/asset/ChooseAssetSheetWidget.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/bill/BillChips.h"
#include "ui/bill/CalculatePanel.h"
#include "ui/bill/ChooseBookSheet.h"
#include "ui/bill/EditorData.h"
#include "ui/bill/EditorMotion.h"
#include "ui/bill/subpage/TransferPage.h"
#include "ui/billflag/BillFlagDialog.h"
#include "ui/category/CategoryManagePage.h"
#include "ui/category/ChooseCategoryPage.h"
#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/Tappable.h"
#include "ui/currency/CurrencyChooseWidget.h"
#include "ui/currency/CurrencyConvertDialog.h"
#include "ui/image/ImagePanelWidget.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/FlowLayout.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/dialog/KLTextArea.h"
#include "ui/widget/picker/DatePickerWidget.h"
#include "ui/widget/sheet/ListSheet.h"
#include "ui/widget/tipssheet/TipsSheets.h"
#include "utils/date_utils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString money2(double v)
{
    return date_utils::formatMoney(v, -1, QString(), 2, false, false);
}

// An amount as typed: one line that gives up width to its row when the expression grows long,
// and then shows the end of it, where the next key lands.
class TypedAmountLabel : public QLabel {
public:
    using QLabel::QLabel;
    // QLabel would ask for the width of its whole text as a minimum. This smaller one lets the
    // layout shrink the label while a long expression is typed.
    QSize minimumSizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(QStringLiteral("…0.00")), QLabel::minimumSizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        p.setPen(palette().color(foregroundRole()));
        // Drawn by hand because QLabel does not elide. Cutting on the left keeps the last typed
        // characters in view.
        p.drawText(r, int(alignment()) | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideLeft, r.width()));
    }
};

// A box on the page background. The palette is not used for it: under the window's style sheet
// a child keeps the palette it was polished with, which misses theme changes.
class PageBackgroundBox : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), AppTheme::current().canvasColor);
    }
};

QColor withAlpha(QColor c, qreal a)
{
    c.setAlphaF(a);
    return c;
}

} // namespace

// --- tabs -----------------------------------------------------------------------------------

SubmitBillTabWidget::SubmitBillTabWidget(const QStringList &titles, int index, QWidget *parent)
    : QWidget(parent), m_titles(titles), m_index(index)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(48);
}

void SubmitBillTabWidget::setIndex(int index)
{
    m_index = index;
    update();
}

void SubmitBillTabWidget::setColor(const QColor &c)
{
    m_color = c;
    update();
}

// Used both for painting and for finding the tapped tab, so the two agree. Three tabs in a width
// of 400 take 216 pixels, so the first starts at 92, the next at 164 and the last at 236.
QRect SubmitBillTabWidget::tabRect(int i) const
{
    const int w = 72;
    const int total = w * int(m_titles.size());
    const int x0 = (width() - total) / 2;
    return QRect(x0 + i * w, 0, w, height());
}

QSize SubmitBillTabWidget::sizeHint() const
{
    return {72 * int(m_titles.size()) + 16, 48};
}

void SubmitBillTabWidget::paintEvent(QPaintEvent *)
{
    const Theme &t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_titles.size(); ++i) {
        const QRect r = tabRect(i);
        QFont f = font();
        f.setPixelSize(16);
        f.setBold(i == m_index);
        p.setFont(f);
        p.setPen(i == m_index ? m_color : t.disabledColor);
        p.drawText(r, Qt::AlignCenter, m_titles.at(i));
        if (i == m_index) {
            // Measured with the bold font set above, so the bar is as wide as the selected title.
            // At a height of 48 the rectangle's bottom is 47, which puts the bar on rows 42 to 44.
            const int w = QFontMetrics(f).horizontalAdvance(m_titles.at(i));
            p.fillRect(QRect(r.center().x() - w / 2, r.bottom() - 5, w, 3), m_color);
        }
    }
}

// Reports the tap without moving the selection. The page answers in _onPageChange, which calls
// setIndex after it has changed the bill type. A release outside the tabs does nothing.
void SubmitBillTabWidget::mouseReleaseEvent(QMouseEvent *e)
{
    for (int i = 0; i < m_titles.size(); ++i)
        if (tabRect(i).contains(e->position().toPoint()))
            emit tabTapped(i);
}

// --- page -----------------------------------------------------------------------------------

QString SubmitBillPage::remarkCutMessage()
{
    return QStringLiteral("备注最多%1个字符，超出的部分已删去").arg(kRemarkMaxLength);
}

SubmitBillPage *SubmitBillPage::open(QWidget *context, SubmitBillArgs args)
{
    auto *page = new SubmitBillPage(std::move(args));
    base::gotoPage(context, page);
    return page;
}

// The order of the steps matters. The state comes first because the bar reads its titles and edit
// mode; the remark field, the pages, the amount line, the chips and the keypad must exist before
// arrangeBody lays them out. The state's signals are connected after that, so the refresh
// functions do not run through them on a half-built page.
SubmitBillPage::SubmitBillPage(SubmitBillArgs args, QWidget *parent) : BasePage(parent)
{
    m_state = std::make_unique<SubmitBillState>(std::move(args));
    setFocusPolicy(Qt::StrongFocus);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildBar());
    m_body = new QWidget;
    col->addWidget(m_body, 1);

    m_pages = new QStackedWidget;
    const std::optional<Bill> &edit = m_state->editBill();
    // The grids receive a function rather than an id, so each call gives the book selected at that
    // moment, or nullopt when none is chosen.
    auto bookId = [this]() -> std::optional<qint64> {
        const std::optional<Book> &b = m_state->selectBook.value();
        return b ? b->bookid : std::nullopt;
    };
    // Only the grid of the type being recorded picks the account: a grid on another tab that
    // reloads (a book switch, a late server list) must not replace the account of this bill or
    // the transfer's out account.
    auto onCategoryOf = [this](qint64 cateType) {
        return [this, cateType](const std::optional<Category> &c) {
            if (m_remark->hasFocus())
                setFocus();
            const int type = m_state->billType.value();
            // Types 0 and 5 share the spend grid and type 1 has the income grid. Other types map
            // to -1, which matches neither, so a spend list arriving during a transfer of type 2
            // leaves its account alone.
            const qint64 shownCateType = type == 1 ? 1 : type == 0 || type == 5 ? 0 : -1;
            if (cateType == shownCateType)
                m_state->loadAssetByChooseCategory(c);
        };
    };
    auto onRepayment = [this](bool on) { m_state->setRepayment(on); };
    // The remark field exists before the pages, whose first selection may ask for it.
    m_remark = new KLTextArea;
    // A new bill gets its pages in the order of the tabs, because _onPageChange uses one index for
    // both. The transfer page is added only when the state offers more than two titles.
    if (!edit) {
        m_spendPage = new ChooseCategoryPage(0, -1, onCategoryOf(0), &m_state->spendCategories, bookId);
        m_incomePage = new ChooseCategoryPage(1, -1, onCategoryOf(1), &m_state->incomeCategories, bookId);
        m_pages->addWidget(m_spendPage);
        m_pages->addWidget(m_incomePage);
        if (m_state->tabTitles().size() > 2) {
            m_transferPage = new TransferPage(m_state.get(), m_state->args().transferInAssetId.value_or(-1), onRepayment,
                                              std::nullopt);
            m_pages->addWidget(m_transferPage);
        }
    } else {
        // An existing bill gets just the page that fits its type, with its own category
        // preselected; -1 stands for a missing category id. A missing type also becomes -1 and
        // adds no page.
        const qint64 t = edit->type.value_or(-1);
        if (t == 0 || t == 5) {
            m_spendPage = new ChooseCategoryPage(0, edit->cateid.value_or(-1), onCategoryOf(0),
                                                 &m_state->spendCategories, bookId);
            m_pages->addWidget(m_spendPage);
        } else if (t == 1) {
            m_incomePage = new ChooseCategoryPage(1, edit->cateid.value_or(-1), onCategoryOf(1),
                                                  &m_state->incomeCategories, bookId);
            m_pages->addWidget(m_incomePage);
        } else if (t == 2 || t == 3) {
            m_transferPage = new TransferPage(m_state.get(), -1, onRepayment, edit);
            m_pages->addWidget(m_transferPage);
        }
    }
    // Only a tap closes the picture panel: a category list that arrives from the server
    // selects too, and must not close a panel the person has just opened.
    for (ChooseCategoryPage *p : {m_spendPage, m_incomePage})
        if (p)
            connect(p, &ChooseCategoryPage::cellTapped, this, [this] { _onClick(); });
    m_pages->setCurrentIndex(m_state->startIndex());
    m_pages->setAutoFillBackground(true);
    // The name limits the style rule to this widget. A background rule without a selector would
    // pass down to the child widgets too.
    m_pages->setObjectName(QStringLiteral("billTypePages"));
    AppTheme::follow(m_pages, [pages = m_pages](const Theme &t) {
        pages->setStyleSheet(QStringLiteral("#billTypePages { background: %1; }").arg(t.cardColor.name()));
    });
    m_moneyLine = buildMoneyLine();
    buildChipsRow();

    const double initValue = m_state->getTotalMoney();
    m_keypad = new CalculatePanel(
        [this](bool again, double) {
            // Saving may lead to the destruction of this page. The guard is tested before m_state
            // is touched again, since the state is gone with the page.
            QPointer<SubmitBillPage> self(this);
            if (m_state->onSave(again) || !self)
                return;
            // A refused save keeps every input as it was, the keypad's text included.
            updateCalculateValue(m_state->feeCheck.value()      ? m_state->feeValue.value()
                                 : m_state->couponCheck.value() ? m_state->couponValue.value()
                                                                : m_state->money.value());
        },
                                  [this](double v, const QString &t) { onKeypadValue(v, t); }, !m_state->isEdit(),
                                  initValue);
    m_keypad->state().setValue(m_state->money.value());
    m_keypadBox = new QWidget;
    auto *kl = new QVBoxLayout(m_keypadBox);
    kl->setContentsMargins(0, 0, 0, 0);
    kl->addWidget(m_keypad);
    // The column and the divider are children of m_body from the start, because the narrow
    // arrangement puts them in no layout and they still need an owner.
    m_entryColumn = new QWidget(m_body);
    m_entryColumn->setObjectName(QStringLiteral("billEntryColumn"));
    m_entryDivider = new QFrame(m_body);
    m_entryDivider->setFixedWidth(1);
    m_entryDivider->setAutoFillBackground(true);
    AppTheme::follow(m_entryDivider, [divider = m_entryDivider](const Theme &t) {
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(t.dividerColor.name()));
    });
    arrangeBody(Responsive::isDesktop(this));

    SubmitBillState *s = m_state.get();
    // The type affects the colours, the visible chips and whether a fee or coupon entry may show,
    // so a change refreshes all of them.
    connect(&s->billType, &VNotifierBase::changed, this, [this] {
        refreshColors();
        refreshChips();
        refreshMoneyLine();
    });
    connect(&s->money, &VNotifierBase::changed, this, [this] { refreshMoneyLine(); });
    connect(&s->feeValue, &VNotifierBase::changed, this, [this] { refreshMoneyLine(); refreshChips(); });
    connect(&s->couponValue, &VNotifierBase::changed, this, [this] { refreshMoneyLine(); refreshChips(); });
    connect(&s->feeCheck, &VNotifierBase::changed, this, [this] { refreshMoneyLine(); refreshChips(); });
    connect(&s->couponCheck, &VNotifierBase::changed, this, [this] { refreshMoneyLine(); refreshChips(); });
    connect(&s->date, &VNotifierBase::changed, this, [this] { refreshChips(); });
    connect(&s->billFlag, &VNotifierBase::changed, this, [this] { refreshChips(); });
    // The grids load categories by book and must be told of a new one. When a bill is edited, at
    // most one of the two exists.
    connect(&s->selectBook, &VNotifierBase::changed, this, [this] {
        refreshChips();
        if (m_spendPage)
            m_spendPage->onBookChanged();
        if (m_incomePage)
            m_incomePage->onBookChanged();
    });
    connect(s, &SubmitBillState::assetsChanged, this, [this] { refreshChips(); });
    connect(s, &SubmitBillState::currencyChanged, this, [this] { refreshChips(); });
    connect(s, &SubmitBillState::keypadTextRequested, this, [this](const QString &t) { updateCalculateValue(t); });
    connect(s, &SubmitBillState::resetDone, this, [this] {
        m_remark->clear();
        refreshMoneyLine();
        refreshChips();
    });
    connect(s, &SubmitBillState::currencyConvertRequested, this, [this] {
        const std::optional<Asset> &out = m_state->outAsset();
        showConvertDialog(
            m_state->newCurrencyValues(out ? std::optional<QString>(out->currency()) : std::nullopt));
    });
    connect(s, &SubmitBillState::closeRequested, this, [this] {
        QPointer<SubmitBillPage> self(this);
        // The request can arrive from inside a call on the state or the keypad. Waiting for the
        // event loop lets those calls return before the page is removed. If there is no page to
        // pop, the page hides itself.
        QTimer::singleShot(0, this, [self] {
            if (self && !base::popPage(self))
                self->hide();
        });
    });
    // The tabs, the amount and the chips are handed colours of the theme: they are set again
    // when it changes.
    AppTheme::follow(this, [this](const Theme &) {
        refreshColors();
        refreshMoneyLine();
        refreshChips();
    });
    // The field is already connected to the state, so setting the text also writes it back through
    // setRemark.
    m_remark->setText(m_state->remark());
}

void SubmitBillPage::arrangeBody(bool sideBySide)
{
    // m_arranged marks the first call, when no layout exists yet and m_sideBySide says nothing
    // about the screen. Later calls do work only when the width crosses the desktop limit.
    if (m_arranged && sideBySide == m_sideBySide)
        return;
    m_arranged = true;
    m_sideBySide = sideBySide;
    // A widget accepts a new layout only after its old one is gone. Deleting a layout leaves its
    // widgets alive, and deleting the null layout of the first call has no effect.
    delete m_body->layout();
    delete m_entryColumn->layout();
    if (sideBySide) {
        // The type pages take the free width; the amount, the chips and the keypad stand in a
        // column of their own at the right, as wide as a phone's keypad.
        auto *row = new QHBoxLayout(m_body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(m_pages, 1);
        row->addWidget(m_entryDivider);
        row->addWidget(m_entryColumn);
        auto *entry = new QVBoxLayout(m_entryColumn);
        entry->setContentsMargins(0, 0, 0, 0);
        entry->setSpacing(0);
        entry->setContentsMargins(0, 8, 0, 0);
        entry->addWidget(m_moneyLine);
        entry->addWidget(m_chipsScroll);
        entry->addStretch(1);
        entry->addWidget(m_keypadBox);
        m_entryColumn->setFixedWidth(kEntryColumnWidth);
        m_entryColumn->show();
        m_entryDivider->show();
    } else {
        auto *col = new QVBoxLayout(m_body);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        col->addWidget(m_pages, 1);
        col->addWidget(m_moneyLine);
        col->addWidget(m_chipsScroll);
        col->addWidget(m_keypadBox);
        m_entryColumn->hide();
        m_entryDivider->hide();
    }
    m_keypad->setCellRatio(sideBySide ? std::optional<double>(kSideKeypadRatio) : std::nullopt);
    // Qt hides a widget when its parent changes, so the moved ones are shown again. For the keypad
    // only the surrounding box is shown: whether the keys or the picture panel are visible inside
    // it must survive the move.
    for (QWidget *w : {static_cast<QWidget *>(m_pages), m_moneyLine, static_cast<QWidget *>(m_chipsScroll), m_keypadBox})
        w->show();
}

QWidget *SubmitBillPage::typePages() const
{
    return m_pages;
}

void SubmitBillPage::resizeEvent(QResizeEvent *e)
{
    BasePage::resizeEvent(e);
    // Called on each resize; arrangeBody returns at once unless the arrangement has to change.
    arrangeBody(Responsive::isDesktop(this));
}

void SubmitBillPage::_scrollChipsLayout(QWidget *chip, bool switchedOn)
{
    if (!chip || chip->isHidden() || !m_chipsScroll->widget())
        return;
    // The position is taken in the content's coordinates, which do not depend on the current
    // scroll value.
    const int start = chip->mapTo(m_chipsScroll->widget(), QPoint(0, 0)).x();
    // A chip being switched on is counted 28 pixels wider than it is now. One at x 300 with a
    // width of 80 gives a right end of 408 when switched on and 380 otherwise.
    const int rightEnd = start + chip->width() + (switchedOn ? 28 : 0);
    editor_motion::scrollRowTo(m_chipsScroll, rightEnd);
}

int SubmitBillPage::currentTab() const
{
    // An edited bill has no tab bar and reports 0.
    return m_tabs ? m_tabs->index() : 0;
}

QWidget *SubmitBillPage::buildBar()
{
    KLAppBar::Options o;
    o.leadingIcon = KIcon::Close;
    if (m_state->isEdit()) {
        o.title = S::title_edit_bill();
    } else {
        // Tabs are made only for a new bill, since the type page of an existing one is fixed. Code
        // that uses m_tabs therefore tests it first.
        m_tabs = new SubmitBillTabWidget(m_state->tabTitles(), m_state->startIndex());
        connect(m_tabs, &SubmitBillTabWidget::tabTapped, this, [this](int i) { _onPageChange(i); });
        o.titleWidget = m_tabs;
        o.centerTitle = true;
    }
    m_addCateAction = KLAppBar::buildSimpleBarAction(
        [this] {
            if (!editor_data::isLoggedIn()) {
                functions::toast(S::manage_category_hint_for_not_login());
                return;
            }
            // The book is looked up in steps: the one chosen for this bill, then the current book,
            // then an empty Book. One without an id gets -1, the id of the default book, so the
            // category page receives an id in each case.
            const std::optional<Book> &chosen = m_state->selectBook.value();
            const std::optional<Book> book = chosen ? chosen : editor_data::currentBook();
            Book b = book.value_or(Book());
            if (!b.bookid)
                b.bookid = -1;
            // Type 1 opens the income categories; the other types open the spend categories.
            CategoryManagePage::open(this, m_state->billType.value() == 1 ? 1 : 0, b);
        },
        KIcon::Add, QString(), S::category_manage());
    o.actions << m_addCateAction;
    m_bar = new KLAppBar(o);
    return m_bar;
}

QWidget *SubmitBillPage::buildMoneyLine()
{
    auto *wrap = new QWidget;
    wrap->setMinimumHeight(56);
    auto *stack = new QStackedLayout(wrap);
    // StackAll keeps both layers visible at once, which lets the fee line slide over the remark
    // line instead of replacing it.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(0, 0, 0, 0);

    m_remarkLine = new QWidget;
    auto *row = new QHBoxLayout(m_remarkLine);
    row->setContentsMargins(12, 4, 12, 4);
    m_remark->setObjectName(QStringLiteral("billRemark"));
    m_remark->setPlaceholderText(S::input_bill_remark_hint());
    m_remark->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; font-size: 15px; }"));
    m_remark->setLineRange(1, 3);
    // The bound a one-line field has: pasted text beyond it is cut (never inside a surrogate
    // pair), and the person is told, since the end of a long paste is out of sight.
    m_remark->setMaxLength(kRemarkMaxLength, [] { functions::toast(remarkCutMessage()); });
    connect(m_remark, &QPlainTextEdit::textChanged, this, [this] { m_state->setRemark(m_remark->text()); });
    // Enter ends the remark, as "done" does on a phone: the keys go back to the keypad.
    connect(m_remark, &KLTextArea::submitted, this, [this] { setFocus(); });
    row->addWidget(m_remark, 1);
    row->addSpacing(12);
    // A tap on the amount takes the focus from the remark and closes the picture panel, so the
    // next key goes to the keypad.
    m_moneyLabel = new Tappable<TypedAmountLabel>([this] { _onClick(); });
    m_moneyLabel->setAccessibleName(QStringLiteral("amount"));
    row->addWidget(m_moneyLabel);
    // The setting is read once, while the page is built. Without the chip a plain gap takes its
    // place, and refreshChips tests m_currencyChip before using it.
    if (UserApiConfigs::isMultiCurrencyOpen()) {
        m_currencyChip =
            new CurrencyChooseWidget(UserApiConfigs::getBaseCurrency(), [this] { onChooseCurrency(); });
        row->addWidget(m_currencyChip);
    } else {
        row->addSpacing(12);
    }
    stack->addWidget(m_remarkLine);

    m_feeLayout = new PageBackgroundBox;
    auto *fee = new QHBoxLayout(m_feeLayout);
    fee->setContentsMargins(12, 4, 12, 4);
    auto *texts = new QVBoxLayout;
    m_feeTitle = new QLabel;
    QFont bold = m_feeTitle->font();
    bold.setBold(true);
    m_feeTitle->setFont(bold);
    m_feeHint =
        new StyledLabel(QString(), [](const Theme &t) { return t.bodySmall.withColor(t.textSubtitle); });
    texts->addWidget(m_feeTitle);
    texts->addWidget(m_feeHint);
    fee->addLayout(texts, 1);
    fee->addSpacing(12);
    m_feeValue = new TypedAmountLabel;
    fee->addWidget(m_feeValue);
    fee->addSpacing(12);
    // The fee line lies over the remark line and slides in from below.
    m_feeSlide = new SlideBox(m_feeLayout);
    stack->addWidget(m_feeSlide);
    // A widget added later to the stack lies below the current one; making it current raises it to
    // the front. That also shows it, so the hide must come afterwards.
    stack->setCurrentWidget(m_feeSlide);
    m_feeSlide->hide();
    return wrap;
}

QWidget *SubmitBillPage::buildChipsRow()
{
    m_chipsScroll = new QScrollArea;
    m_chipsScroll->setFrameShape(QFrame::NoFrame);
    m_chipsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipsScroll->setWidgetResizable(true);
    m_chipsScroll->setFocusPolicy(Qt::NoFocus);
    // A tap on the row outside the chips is a tap on the entry.
    auto *content = new Tappable<QWidget>([this] { _onClick(); });
    content->setCursor(Qt::ArrowCursor);
    auto *row = new FlowLayout(content);
    m_chipsFlow = row;
    const int m = CalculatePanel::getButtonMargin(this);
    row->setContentsMargins(m, 4, 2 * m, 4);
    row->setSpacing(0);
    row->setLineSpacing(m / 2);
    // Chips appear in the order of these calls. Each keeps its own right margin, which is why the
    // row itself has no spacing.
    auto make = [&](const QString &tooltip) {
        auto *chip = new BillChip;
        chip->setRightMargin(m);
        chip->setToolTip(tooltip);
        row->addWidget(chip);
        return chip;
    };
    m_assetChip = make(S::a11_current_asset());
    connect(m_assetChip, &QAbstractButton::clicked, this, [this] { _showChooseAssetSheet(); });
    m_bookChip = make(S::book());
    connect(m_bookChip, &QAbstractButton::clicked, this, [this] { showBookSheet(); });
    m_dateChip = make(S::bill_time());
    connect(m_dateChip, &QAbstractButton::clicked, this, [this] { _showDatePicker(); });
    // The reimbursable switch: only for a logged-in user with reimbursement on.
    if (editor_data::isLoggedIn() && UserApiConfigs::isBaoXiaoOpen()) {
        m_baoxiaoChip = make(S::baoxiao());
        // Passes the wanted state, not the present one: type 5 is the reimbursable spend, so a tap
        // there asks for off and a tap on another type asks for on.
        connect(m_baoxiaoChip, &QAbstractButton::clicked, this,
                [this] { onBaoxiaoSwitch(m_state->billType.value() != 5); });
    }
    m_imageChip = make(S::bill_image_add());
    connect(m_imageChip, &QAbstractButton::clicked, this, [this] { _switchImage(); });
    m_feeChip = make(S::fee());
    connect(m_feeChip, &QAbstractButton::clicked, this, [this] {
        // The flag is flipped before _switchTransfee, which reads the new value to decide what
        // text the keypad gets. Between the two calls the coupon flag may still be on as well.
        m_state->feeCheck.setValue(!m_state->feeCheck.value());
        _switchTransfee();
    });
    m_couponChip = make(S::coupon());
    connect(m_couponChip, &QAbstractButton::clicked, this, [this] {
        // The explanation is shown once per user. The mark is saved before the sheet opens, and
        // the coupon entry is switched in either case, under the open sheet.
        if (!KV::getUserBool(QStringLiteral("coupon_tips_show"))) {
            KV::saveUserBool(QStringLiteral("coupon_tips_show"), true);
            BaseTipsListSheet::Buttons buttons;
            buttons.confirmText = S::common_i_see();
            buttons.onConfirm = [](BaseTipsListSheet *sheet) { closeOverlayOf(sheet); };
            base::showSheet(this, new IndexTipsListSheet(
                                      S::coupon(), {S::coupon_tips_rules(), S::coupon_eg_1(), S::coupon_eg_2()}, buttons));
        }
        m_state->couponCheck.setValue(!m_state->couponCheck.value());
        _switchCoupon();
    });
    m_flagChip = make(S::bill_flag_title());
    m_flagChip->setFlagGlyph(true);
    connect(m_flagChip, &QAbstractButton::clicked, this, [this] { _openBillFlagDialog(); });
    m_chipsScroll->setWidget(content);
    // A new viewport width can change how many lines the chips need; eventFilter passes it on to
    // fitChipsRow.
    m_chipsScroll->viewport()->installEventFilter(this);
    // A chip shown, hidden or renamed (sliding in or out included) may change the lines needed.
    content->installEventFilter(this);
    // The row lies on the page background: neither the viewport nor the content fills itself.
    content->setAutoFillBackground(false);
    // QScrollArea::setWidget turns on the content's background filling, so it has to be switched
    // off after that call.
    m_chipsScroll->viewport()->setAutoFillBackground(false);
    m_chipsScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    fitChipsRow();
    return m_chipsScroll;
}

void SubmitBillPage::refreshColors()
{
    const QColor c = base::getBillColor(m_state->billType.value());
    // Transfer types show the selected tab in the main text colour. Type 5 is above 2 as well but
    // is a spend, so it is left out and keeps its bill colour.
    if (m_tabs)
        m_tabs->setColor(m_state->billType.value() >= 2 && m_state->billType.value() != 5
                             ? AppTheme::current().textMain
                             : c);
    m_keypad ? m_keypad->setBillType(m_state->billType.value()) : void();
    // Transfers have no category, so the button that opens the category page is hidden for them.
    m_addCateAction->setVisible(!Bill::isAllTransfer(m_state->billType.value()));
}

void SubmitBillPage::refreshMoneyLine()
{
    const int type = m_state->billType.value();
    const bool fee = m_state->feeCheck.value();
    const bool coupon = m_state->couponCheck.value();
    // Income has neither fee nor coupon entry, so type 1 keeps the remark line even if one of the
    // flags is on.
    const bool entry = (fee || coupon) && type != 1;
    m_remarkLine->setVisible(!entry);
    // This runs on each key typed, so a slide starts only when the wanted state differs from isIn.
    // Without that test each key would restart the animation.
    if (entry && !m_feeSlide->isIn())
        m_feeSlide->slideIn();
    else if (!entry && m_feeSlide->isIn())
        m_feeSlide->slideOut();
    const QColor c = base::getBillColor(type);
    m_moneyLabel->setText(m_state->money.value());
    m_moneyLabel->setStyleSheet(QStringLiteral("font-size: 24px; color: %1;").arg(c.name()));
    if (entry) {
        // While one chip takes over from the other, both flags can be on for a moment. The fee
        // wins then, here and in the hint.
        const QString shown = fee ? m_state->feeValue.value() : m_state->couponValue.value();
        m_feeTitle->setText(fee ? S::fee() : S::coupon());
        m_feeHint->setText(getFeeOrCouponHint(fee, shown, type, m_state->money.value()));
        m_feeValue->setText(shown);
        m_feeValue->setStyleSheet(
            QStringLiteral("font-size: 24px; color: %1;").arg(base::getBillColor(fee ? 0 : 1).name()));
    }
}

// Works out the real amounts behind a fee or coupon for the line under the title. Both texts are
// keypad expressions and are evaluated first; values of zero or less give a general hint instead
// of a result.
QString SubmitBillPage::getFeeOrCouponHint(bool feeShown, const QString &shown, int billType, const QString &amount)
{
    const double v = CalculatePanelState::calculateValue(shown);
    const double t = CalculatePanelState::calculateValue(amount);
    const double d = t - v;
    auto fmt = [](double x) { return date_utils::formatMoney(x); };
    if (billType == 2 || billType == 3) {
        // A fee is taken from what arrives: a transfer of 100 with a fee of 2 sends 100 and
        // receives 98. A coupon is taken from what is sent: with a coupon of 5 the same transfer
        // sends 95 and receives 100.
        double out = t, in = d;
        if (!feeShown) {
            if (d < 0)
                return S::bill_coupon_can_not_than_total_money();
            out = d;
            in = t;
        }
        if (t <= 0 || v <= 0)
            return feeShown ? S::fee_for_transfer_hint() : S::coupon_hint_transfer();
        return S::transfer_out_real() + fmt(out) + QStringLiteral(", ") + S::transfer_in() + fmt(in);
    }
    // With both values above zero, a spend of 100 with a coupon of 5 really costs 95. A coupon
    // above the amount is answered with a message instead of a negative cost.
    if (feeShown || v <= 0 || t <= 0)
        return S::coupon_hint_spend();
    if (d < 0)
        return S::bill_coupon_can_not_than_total_money();
    return S::spend_real() + fmt(d);
}

// Sets each chip from the state alone and remembers nothing between calls, so many signals can
// share it and it may run more often than needed. It ends with fitChipsRow because new labels and
// visibility can change the number of lines.
void SubmitBillPage::refreshChips()
{
    const Theme &t = AppTheme::current();
    const int type = m_state->billType.value();
    const bool transfer = Bill::isAllTransfer(type);
    // Account
    const std::optional<Asset> &out = m_state->outAsset();
    QString label = out ? out->name.value_or(QString()) : S::asset_none();
    if (out && UserApiConfigs::isMultiCurrencyOpen())
        label += QLatin1Char(' ') + out->currency();
    m_assetChip->setLabel(label);
    m_assetChip->setSemanticsLabel(S::a11_current_asset() + QLatin1Char(' ')
                                   + (out ? out->name.value_or(QString()) : S::asset_none()));
    m_assetChip->setVisible(m_state->showAsset() && !transfer);
    // Book
    const std::optional<Book> &book = m_state->selectBook.value();
    m_bookChip->setLabel(book ? book->name.value_or(QString()) : QString());
    m_bookChip->setSemanticsLabel(S::book() + (book ? book->name.value_or(QString()) : QString()));
    // The book chip needs a logged-in user and a selected book.
    m_bookChip->setVisible(editor_data::isLoggedIn() && book.has_value());
    // Date
    const QString date = m_state->printDate(m_state->date.value());
    m_dateChip->setLabel(date);
    m_dateChip->setSemanticsLabel(S::bill_time() + QLatin1Char(' ') + date);
    // Fee
    const bool feeOn = m_state->feeCheck.value();
    const double fee = CalculatePanelState::calculateValue(m_state->feeValue.value());
    // Called on each refresh; setShownAnimated starts no new movement when the chip is already in
    // the wanted state.
    editor_motion::setShownAnimated(m_feeChip, m_state->feeShown());
    if (feeOn) {
        const QColor c = base::getBillColor(0);
        m_feeChip->setLabel(S::fee());
        m_feeChip->setLook(withAlpha(c, 0.2), c, true);
        m_feeChip->setTrailingTick(true, S::transfee_panel_close_tips());
    } else {
        // With the entry closed, a fee above zero is added to the label in brackets, so it stays
        // visible while the keypad edits the amount.
        m_feeChip->setLabel(fee > 0 ? S::fee() + QLatin1Char('(') + money2(fee) + QLatin1Char(')') : S::fee());
        m_feeChip->resetLook();
        m_feeChip->setTrailingTick(false);
    }
    // Coupon
    const bool couponOn = m_state->couponCheck.value();
    // The sign is dropped, so an expression that comes to -5 is shown as a coupon of 5.
    const double coupon = std::fabs(CalculatePanelState::calculateValue(m_state->couponValue.value()));
    editor_motion::setShownAnimated(m_couponChip, m_state->couponShown());
    if (couponOn) {
        const QColor c = base::getBillColor(1);
        m_couponChip->setLabel(S::coupon());
        m_couponChip->setLook(withAlpha(c, 0.2), c, true);
        m_couponChip->setTrailingTick(true, S::coupon_panel_close_tips());
    } else {
        m_couponChip->setLabel(coupon > 0 ? S::coupon() + QLatin1Char('(') + money2(coupon) + QLatin1Char(')')
                                          : S::coupon());
        m_couponChip->resetLook();
        m_couponChip->setTrailingTick(false);
    }
    // Reimbursable switch
    if (m_baoxiaoChip) {
        m_baoxiaoChip->setLabel(S::baoxiao());
        m_baoxiaoChip->setVisible(type == 0 || type == 5);
        if (type == 5)
            m_baoxiaoChip->setLook(t.secondary, t.onSecondary, false);
        else
            m_baoxiaoChip->resetLook();
        m_baoxiaoChip->setSemanticsLabel(S::baoxiao() + QLatin1Char(' ')
                                         + (type == 5 ? S::a11y_switch_on() : S::a11y_switch_not()));
    }
    // Pictures
    m_imageChip->setVisible(m_state->imageOpen());
    // Once the panel exists its list is newer than the state's, which is updated only when the
    // panel closes. Before that the count comes from the state.
    const int pictures = int(m_imagePanel ? m_imagePanel->images().size() : m_state->images().size());
    const bool panelOpen = m_state->imageCheck.value();
    m_imageChip->setLabel(pictures > 0 ? S::image() + QStringLiteral("(%1)").arg(pictures) : S::image());
    if (panelOpen) {
        m_imageChip->setLook(withAlpha(t.secondary, 0.2), t.secondary, true);
        m_imageChip->setTrailingTick(true, S::common_save());
    } else {
        m_imageChip->resetLook();
        m_imageChip->setTrailingTick(false);
    }
    m_imageChip->setSemanticsLabel(panelOpen ? S::bill_image_panel_close() : S::bill_image_add());
    // Flag
    m_flagChip->setVisible(m_state->flagOpen());
    // A flag of 0 means none and is drawn in the hint colour; other values use the secondary
    // colour.
    m_flagChip->setFlagGlyph(true, m_state->billFlag.value() != 0 ? t.secondary : t.hintColor);
    // Currency
    if (m_currencyChip) {
        // Without a chosen foreign currency, or without its symbol, the chip shows the base
        // currency.
        const std::optional<CurrencyValues> &cv = m_state->currencyValues();
        m_currencyChip->setCode(cv && cv->srcSymbol ? *cv->srcSymbol : UserApiConfigs::getBaseCurrency());
    }
    fitChipsRow();
}

void SubmitBillPage::fitChipsRow()
{
    // Where the editor has height to spare the chips wrap onto further lines, each one whole;
    // on a phone a taller row would squeeze the keypad, so the row stays one line and scrolls.
    if (!m_chipsScroll || !m_chipsFlow)
        return;
    const bool wrap = !Responsive::isMobile(this);
    m_chipsFlow->setWrapping(wrap);
    // The height of a single line, which is also the smallest height the row can have when it
    // wraps.
    const int oneLine = 44 + (Responsive::isDesktop(this) ? CalculatePanel::getButtonMargin(this) : 0);
    int h = oneLine;
    if (wrap) {
        const QMargins mm = m_chipsFlow->contentsMargins();
        // With margins of 4 and 4 and a one-line height of 44, the slack is 44 - 40 = 4. Two lines
        // of chips 32 high with a gap of 4 then need 76 + 4 = 80.
        const int slack = oneLine - (mm.top() + mm.bottom() + 32); // the one-line row's room below its chips
        h = qMax(oneLine, m_chipsFlow->heightForWidth(m_chipsScroll->viewport()->width()) + slack);
        // Wrapped chips fit the width, so a scroll value left over from the one-line row would cut
        // them off at the left.
        m_chipsScroll->horizontalScrollBar()->setValue(0);
    }
    // Setting a height causes layout and resize events that return here through eventFilter.
    // Leaving an unchanged height alone ends that circle.
    if (m_chipsScroll->height() != h || m_chipsScroll->minimumHeight() != h)
        m_chipsScroll->setFixedHeight(h);
}

void SubmitBillPage::_onPageChange(int index)
{
    if (index < 0 || index >= m_pages->count())
        return;
    // The type first: a grid shown for the first time loads at once and picks the account only
    // for the type being recorded.
    m_state->onBillTypeChanged(SubmitBillState::typeOfTab(index));
    // After the type is set, the page and the tab follow. setIndex only repaints and emits
    // nothing, so the change does not come back here.
    editor_motion::slideToPage(m_pages, index);
    if (m_tabs)
        m_tabs->setIndex(index);
}

void SubmitBillPage::onKeypadValue(double value, const QString &text)
{
    // The keypad writes to the entry that is open. Fee and coupon exclude each other: typing a fee
    // of 2 over an earlier coupon of 5 sets the coupon to 0, and the other way round.
    if (m_state->feeCheck.value()) {
        m_state->feeValue.setValue(text);
        m_state->couponValue.setValue(QStringLiteral("0"));
    } else if (m_state->couponCheck.value()) {
        m_state->couponValue.setValue(text);
        m_state->feeValue.setValue(QStringLiteral("0"));
    } else {
        m_state->money.setValue(text);
        // Works on a copy, because the state hands out a constant reference. The copy is stored
        // through refreshCurrency only if onSrcValueChange reports success.
        std::optional<CurrencyValues> cv = m_state->currencyValues();
        if (cv && CurrencyValues::onSrcValueChange(&*cv, value))
            m_state->refreshCurrency(cv);
    }
}

void SubmitBillPage::updateCalculateValue(const QString &text)
{
    if (m_keypad)
        m_keypad->state().setValue(text);
}

void SubmitBillPage::_switchImage()
{
    const bool open = m_state->imageCheck.value();
    if (open) {
        // Closing is refused until the pictures are ready. The flag is not touched before this
        // return, so the panel stays open and the chip keeps its look.
        if (!m_imagePanel || !m_imagePanel->isImagePrepared()) {
            functions::toastError(S::bill_image_is_uploading());
            return;
        }
        // This is where the state takes over the panel's list, so it has to happen before the
        // panel is marked as closed.
        m_state->setImages(m_imagePanel->images());
    } else if (!m_imagePanel) {
        // Built once; while closed it stays, hidden, so its uploads and list survive.
        m_imagePanel = new ImagePanelWidget(m_state->images(), m_keypadBox);
        m_keypadBox->layout()->addWidget(m_imagePanel);
        m_state->setImagePanel(m_imagePanel);
        connect(m_imagePanel, &ImagePanelWidget::imagesChanged, this, [this] { refreshChips(); });
    }
    // open still holds the old value in the lines below. Opening, with open false, shows the panel
    // and hides the keypad; closing does the reverse.
    m_state->imageCheck.setValue(!open);
    m_imagePanel->setVisible(!open);
    m_keypad->setVisible(open);
    // A fee or coupon entry needs the keypad, which the panel has just replaced.
    if (!open)
        m_state->hideFeeAndCoupon();
    refreshChips();
    _scrollChipsLayout(m_imageChip, !open);
}

void SubmitBillPage::_hideImagePanel()
{
    // Goes through _switchImage, so the upload check applies: with an unfinished picture the panel
    // stays open, although _onClick has already moved the focus.
    if (m_state->imageCheck.value())
        _switchImage();
}

void SubmitBillPage::_onClick()
{
    // The page holds the keys for the keypad; the remark gives them back.
    setFocus();
    _hideImagePanel();
}

void SubmitBillPage::onBaoxiaoSwitch(bool on)
{
    const std::optional<Bill> &edit = m_state->editBill();
    // A new bill has no stored original and passes both checks. A refusal returns before anything
    // is changed, and the chip keeps showing the present type.
    if (on && edit && edit->hasRefunded()) {
        functions::toastError(QStringLiteral("已退款的账单，不能标记为报销"));
        return;
    }
    // A plain spend has no claim to the reimbursement already booked for it.
    if (!on && edit && edit->hasBaoxiaoed()) {
        functions::toastError(QStringLiteral("已报销的账单，请先取消报销"));
        return;
    }
    _onClick();
    // Types 5 and 0 share the spend page, so the type changes without a change of page or tab.
    m_state->onBillTypeChanged(on ? 5 : 0);
}

void SubmitBillPage::_switchTransfee()
{
    // Expects feeCheck to hold its new value. Switching on loads the fee text into the keypad and
    // ends a coupon entry; switching off brings back the amount. The final _onClick closes an open
    // picture panel, which makes the keypad visible again.
    if (m_state->feeCheck.value()) {
        updateCalculateValue(m_state->feeValue.value());
        m_state->couponCheck.setValue(false);
    } else {
        updateCalculateValue(m_state->money.value());
    }
    _scrollChipsLayout(m_feeChip, m_state->feeCheck.value());
    _onClick();
}

void SubmitBillPage::_switchCoupon()
{
    // The mirror of _switchTransfee: the coupon text is loaded and the fee entry ended, or the
    // amount returns to the keypad.
    if (m_state->couponCheck.value()) {
        updateCalculateValue(m_state->couponValue.value());
        m_state->feeCheck.setValue(false);
    } else {
        updateCalculateValue(m_state->money.value());
    }
    _scrollChipsLayout(m_couponChip, m_state->couponCheck.value());
    _onClick();
}

void SubmitBillPage::_showChooseAssetSheet()
{
    _onClick();
    // Checked after _onClick, so the focus and the panel are put in order even when the account
    // may not be changed.
    if (!m_state->canChangeAsset()) {
        functions::toast(QStringLiteral("已经报销账单，暂不支持修改资产"));
        return;
    }
    ChooseAssetSheetWidget::Options o;
    o.title = m_state->billType.value() == 1 ? S::choose_asset_for_income() : S::choose_asset_for_outcome();
    o.canChooseNull = true;
    // With no account selected, -1 is passed as the chosen id. Choosing none is allowed, and the
    // callback then receives an empty optional.
    o.choosedAssetId = m_state->outAsset() ? m_state->outAsset()->assetId.value_or(-1) : -1;
    QPointer<SubmitBillPage> self(this);
    ChooseAssetSheetWidget::openSheet(this, o, [self](const std::optional<Asset> &asset) {
        if (self)
            self->m_state->chooseAssetFromSheet(asset);
    });
}

void SubmitBillPage::showBookSheet()
{
    _onClick();
    const std::optional<Book> &chosen = m_state->selectBook.value();
    QPointer<SubmitBillPage> self(this);
    choose_book_sheet::show(
        this,
        [self](const Book &book) {
            if (!self)
                return;
            // Setting the book makes the category grids reload, so a tap on the book already
            // selected is ignored. The selection is read again here because it may have changed
            // while the sheet was open.
            const std::optional<Book> &current = self->m_state->selectBook.value();
            if (!current || current->bookid != book.bookid)
                self->m_state->selectBook.setValue(book);
        },
        S::title_choose_book(), 1, chosen ? chosen->bookid : std::nullopt);
}

void SubmitBillPage::_showDatePicker()
{
    _onClick();
    // Date and time setting are read when the picker opens; the state changes only through
    // onConfirm.
    const QDateTime current = m_state->date.value();
    const bool timeOpen = m_state->timeOpen();
    QPointer<SubmitBillPage> self(this);
    DatePickerWidget::Options o;
    o.initialDate = current;
    o.showTime = timeOpen;
    o.showQuickItems = true;
    // Without the time step the picker keeps the previous hour and minute itself, and moves one
    // that falls in a clock change's gap to a moment that exists.
    o.onConfirm = [self](const QDateTime &picked) {
        if (self)
            self->m_state->onDatePicked(picked);
    };
    DatePickerWidget::showInSheet(this, std::move(o));
}

void SubmitBillPage::_openBillFlagDialog()
{
    _scrollChipsLayout(m_flagChip, false);
    QPointer<SubmitBillPage> self(this);
    auto *dialog = new BillFlagDialog(m_state->billFlag.value(), m_state->billType.value(), [self](bool on, int flag) {
        if (!self)
            return;
        // The flag's signal refreshes the chips before setFlagOpen has run, so the refresh at the
        // end is needed to apply a changed switch to the chip's visibility.
        self->m_state->billFlag.setValue(flag);
        if (on != self->m_state->flagOpen())
            self->m_state->setFlagOpen(on);
        self->refreshChips();
    });
    base::showSheet(this, dialog);
}

void SubmitBillPage::onChooseCurrency()
{
    _onClick();
    // If the bill already has currency values, the conversion opens with them directly. Otherwise
    // a currency is picked first, and its symbol supplies the new values.
    if (const std::optional<CurrencyValues> &cv = m_state->currencyValues()) {
        showConvertDialog(*cv);
        return;
    }
    QPointer<SubmitBillPage> self(this);
    currency_choice::showSelectedCurrencyListSheet(this, S::currency_manage_title(), [self](const Currency &c) {
        if (!self)
            return;
        self->showConvertDialog(self->m_state->newCurrencyValues(c.symbol));
    });
}

// Reached from the currency chip and from the state's currencyConvertRequested signal. The result
// is stored in the state only when the dialog reports one; until then the bill keeps its values.
void SubmitBillPage::showConvertDialog(const CurrencyValues &values)
{
    QPointer<SubmitBillPage> self(this);
    CurrencyConvertDialog::show(this, m_state->billType.value(), m_state->outAsset(), values,
                                [self](const CurrencyValues &result) {
                                    if (!self)
                                        return;
                                    self->m_state->refreshCurrency(result);
                                    self->m_state->onSetCurrency(result);
                                });
}

bool SubmitBillPage::handleKey(QKeyEvent *e)
{
    // While the remark has the focus, digits belong to its text and must not change the amount.
    if (m_remark->hasFocus() || !m_keypad)
        return false;
    // Escape is left unhandled so that it goes on to the base class instead of to the keypad.
    if (e->key() == Qt::Key_Escape)
        return false;
    // Keys typed while a sheet or dialog lies over the editor belong to it, not to the keypad.
    if (HomeWindow *w = HomeWindow::of(this); w && w->topOverlay())
        return false;
    // The number pad is reported separately from the key itself. The return value tells
    // keyPressEvent whether the key was used.
    return m_keypad->state().onKeyboardInput(e->key(), e->text(), e->modifiers() & Qt::KeypadModifier, true);
}

void SubmitBillPage::keyPressEvent(QKeyEvent *e)
{
    if (handleKey(e)) {
        e->accept();
        return;
    }
    BasePage::keyPressEvent(e);
}

void SubmitBillPage::onStart()
{
    // Hardware keys reach the keypad as soon as the editor shows.
    QPointer<SubmitBillPage> self(this);
    // Waits until the page has finished starting. If the remark has taken the focus by then, it
    // keeps it.
    QTimer::singleShot(0, this, [self] {
        if (self && !self->m_remark->hasFocus())
            self->setFocus();
    });
}

bool SubmitBillPage::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only watches: the events go on to the base class and are not swallowed.
    // m_chipsScroll is tested first because the page can receive events before the row is built.
    if (m_chipsScroll
        && ((watched == m_chipsScroll->viewport() && event->type() == QEvent::Resize)
            || (watched == m_chipsScroll->widget() && event->type() == QEvent::LayoutRequest)))
        fitChipsRow();
    return BasePage::eventFilter(watched, event);
}

void SubmitBillPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The colour is read at each paint, so a theme change needs just a repaint. The chips row has
    // no background of its own and shows this one.
    p.fillRect(rect(), AppTheme::current().canvasColor);
}
