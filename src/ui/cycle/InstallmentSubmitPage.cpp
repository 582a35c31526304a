/*
 * Runs the three-step form that creates an installment plan. The wizard page at the end holds the
 * one plan and puts one step at a time into its scroll area. The first two steps check their input
 * and hand it back through a callback, which writes it to the plan and schedules the next step;
 * the last step gets a pointer to the plan and edits it directly. From there the schedule can be
 * previewed and the plan sent to the server, after which the answer is stored on the device and
 * other pages are told through the event bus.
 */
#include "ui/cycle/InstallmentSubmitPage.h"

#include "core/async/Detach.h"
#include "core/sync/DataSyncer.h"
#include "core/config/UserApiConfigs.h"
#include "core/cycle/PlanStore.h"
#include "core/cycle/installment_utils.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/api/InstallmentAPI.h"
#include "database/InstallmentDao.h"
#include "texts/S.h"
#include "ui/asset/AssetRefresh.h"
#include "ui/asset/ChooseAssetSheetWidget.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/bill/ChooseBookSheet.h"
#include "ui/category/ChooseCategorySheetWidget.h"
#include "ui/common/Decorations.h"
#include "ui/common/PlainLabel.h"
#include "ui/common/ScrollBody.h"
#include "ui/cycle/BillFlagSettingWidget.h"
#include "ui/cycle/CycleViews.h"
#include "ui/cycle/InstallmentPlanBillsSheet.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/image/ImagePanelWidget.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/picker/DatePickerWidget.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/date_utils.h"
#include "utils/logger.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The value labels share one object name, so a lookup has to start from the row, which has a name
// of its own.
QLabel *valueLabel(QWidget *parent)
{
    auto *l = plainLabel(QString(), parent);
    l->setObjectName(QStringLiteral("value"));
    return l;
}

// Chosen values in the secondary colour, "请选择" in the small body colour, which differs between
// the themes.
void paintChoice(QLabel *l, const Theme &t)
{
    // The choice is remembered in the "chosen" property, which lets a theme change repaint the
    // label without knowing its value. A label that has not been given the property yet reads as
    // false and gets the hint colour.
    l->setStyleSheet(
        QStringLiteral("color:%1").arg((l->property("chosen").toBool() ? t.secondary : t.hintColor).name()));
}

// A value label for a choice (see showChoice): its colour is set again when the theme changes.
QLabel *choiceLabel(QWidget *parent)
{
    QLabel *l = valueLabel(parent);
    AppTheme::follow(l, [l](const Theme &t) { paintChoice(l, t); });
    return l;
}

// No value shows the request to select; a value that is present but empty still counts as chosen.
// The property has to be set before paintChoice(), which reads it.
void showChoice(QLabel *l, const std::optional<QString> &value)
{
    l->setText(value ? *value : S::common_to_select());
    l->setProperty("chosen", value.has_value());
    paintChoice(l, AppTheme::current());
}

// A tappable row on the card colour: title over a wrapping subtitle, the value at the end.
class PickRow : public cycle_views::CardPanel {
public:
    // With an empty onTap the row is a plain frame around its trailing widget, without hand cursor
    // or arrow. The body tests m_onTap and not the parameter, because the parameter has been moved
    // from by then.
    PickRow(const QString &title, const QString &subtitle, QWidget *trailing, std::function<void()> onTap, bool arrow)
        : m_onTap(std::move(onTap))
    {
        setMinimumHeight(52);
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 8, 16, 8);
        auto *titles = new QVBoxLayout;
        titles->setSpacing(2);
        titles->addWidget(cycle_views::label(title, [](const Theme &t) { return t.bodyMedium; }, this));
        if (!subtitle.isEmpty())
            titles->addWidget(cycle_views::label(subtitle, cycle_views::hint, this));
        row->addLayout(titles, 1);
        row->addWidget(trailing);
        if (m_onTap && arrow)
            row->addWidget(new ArrowIndicator(this));
    }

protected:
    // The tap counts on release and with the pointer still inside the row, so sliding off before
    // letting go cancels it.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (m_onTap && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// A row that opens something ends in an arrow unless its value draws its own (arrow false).
QWidget *pickRow(const QString &title, const QString &subtitle, QWidget *value, std::function<void()> onTap,
                 const QString &name, bool arrow = true)
{
    auto *row = new PickRow(title, subtitle, value, std::move(onTap), arrow);
    row->setObjectName(name);
    return row;
}

// Shared by the first two steps; the last step has its own pair of buttons.
KitButton *nextButton(QWidget *parent)
{
    auto *b = new KitButton(S::common_next(), KitButton::Kind::Filled, parent);
    b->setObjectName(QStringLiteral("nextButton"));
    b->setMinHeight(44);
    return b;
}

// Margins and spacing are zero so that card-coloured rows run from edge to edge and touch each
// other; wider gaps are added one by one with addSpacing().
QVBoxLayout *column(QWidget *w)
{
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    return col;
}

// The surrounding column has no margins, so the button gets them from a row of its own.
void wrapButton(QVBoxLayout *col, QWidget *button)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 24, 12, 12);
    row->addWidget(button);
    col->addLayout(row);
}

// Empty text gives 0, and so does text that is no number, which lets callers treat 0 as nothing
// entered. The fields read here take at most four digits, so the value cannot overflow.
qint64 readCount(const QLineEdit *f)
{
    const QString t = f->text().trimmed();
    return t.isEmpty() ? 0 : t.toLongLong();
}

// Text that cannot be parsed, such as an empty field or a lone ".", reads as 0. The total is then
// refused by _preCheck(), while the fee is simply taken as none.
double readMoneyField(const QLineEdit *f)
{
    // The fields take digits and "." only (see fieldRow), whatever the system's separators are:
    // reading them with the system's would take the "." for a thousands separator in some.
    bool ok = false;
    const double d = QLocale::c().toDouble(f->text().trimmed(), &ok);
    return ok ? d : 0.0;
}

// A row with a label at the start and a borderless right-aligned field.
QLineEdit *fieldRow(QVBoxLayout *col, const QString &title, const QString &hint, int maxLength, bool money,
                    const QString &name)
{
    auto *row = new cycle_views::CardPanel;
    row->setMinimumHeight(48);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(16, 0, 16, 0);
    h->addWidget(cycle_views::label(title, [](const Theme &t) { return t.bodyMedium; }));
    auto *f = new QLineEdit(row);
    f->setObjectName(name);
    f->setFrame(false);
    f->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f->setPlaceholderText(hint);
    f->setMaxLength(maxLength);
    f->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none}"));
    // The pattern also matches partial input, so the field can be empty or end in "." while
    // typing. It stops a third decimal: "12.34" can be typed, "12.345" cannot. The "." counts
    // towards maxLength, so a limit of 12 leaves room for 999999999.99.
    if (money)
        f->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*(\\.\\d{0,2})?")), f));
    else
        f->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), f));
    h->addWidget(f, 1);
    col->addWidget(row);
    col->addWidget(cycle_views::divider());
    // The row itself is owned by the page's layout; the caller gets just the field, to read it and
    // connect to it.
    return f;
}

// Draws three numbered circles with captions, joined by lines. The step counts from 0 and the
// printed numbers from 1. The current step alone is highlighted, so a finished step looks the same
// as one still to come.
class Indicator : public QWidget {
public:
    // The sum is 76: 16 above, 24 for the circle, 4 between, 16 for the caption and 16 below. The
    // heights in paintEvent() depend on it: the circle's centre is at 16 + 12 = 28 and the caption
    // starts at 16 + 24 + 4 = 44.
    explicit Indicator(int step, QWidget *parent) : QWidget(parent), m_step(step) { setFixedHeight(16 + 24 + 4 + 16 + 16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), t.cardColor);
        const QStringList captions{S::installment_step_1(), S::repeattast_sort_type(), S::installment_step_3()};
        // A quarter of the width per step leaves half a slot free on each side. At a width of 400
        // the slot is 100 and the centres fall at 100, 200 and 300.
        const qreal slot = width() / 4.0;
        QColor hint = t.hintColor;
        hint.setAlphaF(0.8);
        QColor line = t.hintColor;
        line.setAlphaF(0.5);
        for (int i = 0; i < 3; ++i) {
            const qreal cx = slot * (i + 0.5) + slot / 2;
            const QColor c = i == m_step ? t.secondary : hint;
            // The line leads to the next circle, so the last step has none. It starts 20 from one
            // centre and ends 20 before the next, which leaves 8 pixels clear of circles with
            // radius 12: from 120 to 180 at a width of 400.
            if (i < 2) {
                p.setPen(QPen(line, 1));
                p.drawLine(QPointF(cx + 20, 28), QPointF(cx + slot - 20, 28));
            }
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(QPointF(cx, 28), 12, 12);
            QFont f = font();
            f.setPixelSize(12);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRectF(cx - 12, 16, 24, 24), Qt::AlignCenter, QString::number(i + 1));
            p.setPen(c);
            p.drawText(QRectF(cx - slot / 2, 44, slot, 16), Qt::AlignCenter, captions[i]);
        }
    }

private:
    int m_step;
};

} // namespace

namespace installment_submit {
// Lets code outside this unit have the indicator, whose class is local to it.
QWidget *buildPageIndicator(int step, QWidget *parent) { return new Indicator(step, parent); }
} // namespace installment_submit

// ---- step 0 ----

InstallmentSubmitPage0::InstallmentSubmitPage0(OnNext onNext, QWidget *parent)
    : QWidget(parent)
    , m_onNext(std::move(onNext))
{
    setObjectName(QStringLiteral("InstallmentSubmitPage0"));
    // Read once for the life of the step. The same flag decides whether the picker offers a time
    // and whether the label shows one, so the two agree.
    m_withTime = home_hooks::isLoggedIn() && UserApiConfigs::isBillTimeOpen();
    QVBoxLayout *col = column(this);
    col->addWidget(installment_submit::buildPageIndicator(0, this));
    col->addSpacing(12);
    OptionEditItem::Options name;
    name.title = S::installment_title();
    name.hintText = S::installment_title_hint();
    name.lengthLimit = 20;
    auto *nameRow = new OptionEditItem(name, this);
    m_name = nameRow->field();
    m_name->setObjectName(QStringLiteral("nameField"));
    col->addWidget(nameRow);
    col->addWidget(cycle_views::divider());
    m_assetLabel = choiceLabel(this);
    col->addWidget(pickRow(S::installment_from_account(), QString(), m_assetLabel, [this] { chooseAsset(); },
                           QStringLiteral("assetRow")));
    m_startLabel = choiceLabel(this);
    col->addWidget(pickRow(S::installment_start_date(), S::installment_start_date_hint(), m_startLabel,
                           [this] { chooseStart(); }, QStringLiteral("startRow")));
    KitButton *next = nextButton(this);
    connect(next, &KitButton::clicked, this, [this] { this->next(); });
    wrapButton(col, next);
    col->addStretch(1);
    refresh();
}

// Brings both labels in line with the members. The setters store their value and then call this,
// so the texts are set in one place.
void InstallmentSubmitPage0::refresh()
{
    showChoice(m_assetLabel, m_asset ? m_asset->name : std::nullopt);
    std::optional<QString> start;
    if (m_start)
        start = m_withTime ? date_utils::time2DateTimeNoSecond(m_start->toSecsSinceEpoch())
                           : date_utils::format2Date(*m_start);
    showChoice(m_startLabel, start);
}

// Opens the sheet of accounts; the pick comes back later through the callback and setAsset().
// Taking the focus first ends typing in the name field before the sheet covers it.
void InstallmentSubmitPage0::chooseAsset()
{
    setFocus();
    ChooseAssetSheetWidget::Options o;
    o.title = S::choose_asset_for_credit();
    o.assetType = 2;
    o.canChooseNull = false;
    // Without an earlier choice, or with an account that has no id, -1 is passed as the chosen
    // one.
    o.choosedAssetId = m_asset && m_asset->assetId ? *m_asset->assetId : -1;
    QPointer<InstallmentSubmitPage0> self(this);
    // The callback has to close the sheet, but it is written before the sheet exists. The shared
    // holder is filled right after construction, and its guarded pointer turns null if the sheet
    // goes away first, so nothing is closed twice.
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new ChooseAssetSheetWidget(
        [self, holder](const std::optional<Asset> &asset) {
            if (*holder)
                closeOverlayOf(*holder);
            if (self && asset)
                self->setAsset(*asset);
        },
        o);
    *holder = sheet;
    sheet->setObjectName(QStringLiteral("creditSheet"));
    base::showSheet(this, sheet);
}

void InstallmentSubmitPage0::chooseStart()
{
    setFocus();
    DatePickerWidget::Options o;
    // The picker opens on the date chosen before, or on the present moment the first time.
    o.initialDate = m_start.value_or(QDateTime::currentDateTime());
    o.showQuickItems = true;
    o.showTime = m_withTime;
    QPointer<InstallmentSubmitPage0> self(this);
    // The sheet may report after this step has been replaced, so the step is reached through the
    // guarded pointer.
    o.onConfirm = [self](const QDateTime &d) {
        if (self)
            self->setStart(d);
    };
    DatePickerWidget::showInSheet(this, o);
}

void InstallmentSubmitPage0::setAsset(const Asset &asset)
{
    m_asset = asset;
    refresh();
}

void InstallmentSubmitPage0::setStart(const QDateTime &start)
{
    m_start = start;
    refresh();
}

// Checks the inputs in the order of the rows and stops at the first one missing, so one message is
// shown at a time. The callback runs when all three are there, which is why the two optionals can
// be dereferenced in the last line.
void InstallmentSubmitPage0::next()
{
    // A name made of spaces counts as missing, and the trimmed text is what goes into the plan.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        functions::toast(QStringLiteral("请输入名称"));
        m_name->setFocus();
        return;
    }
    if (!m_asset) {
        functions::toast(QStringLiteral("请选择扣款账户"));
        return;
    }
    if (!m_start) {
        functions::toast(S::repeattask_start_date_error());
        return;
    }
    m_onNext(name, *m_asset, *m_start);
}

// ---- step 1 ----

InstallmentSubmitPage1::InstallmentSubmitPage1(OnNext onNext, const QString &initialRemark, QWidget *parent)
    : QWidget(parent)
    , m_onNext(std::move(onNext))
{
    setObjectName(QStringLiteral("InstallmentSubmitPage1"));
    QVBoxLayout *col = column(this);
    col->addWidget(installment_submit::buildPageIndicator(1, this));
    col->addSpacing(12);
    m_categoryLabel = choiceLabel(this);
    col->addWidget(pickRow(S::installment_bill_type(), QString(), m_categoryLabel, [this] { chooseCategory(); },
                           QStringLiteral("categoryRow")));
    // The setting is read while the step is built. With it off there is no flag row at all, a case
    // next() checks for before it asks the row anything.
    if (UserApiConfigs::isBillFlagOpen()) {
        QPointer<InstallmentSubmitPage1> self(this);
        m_flagRow = new BillFlagSettingWidget(0, 0, [self](bool on, int bits) {
            if (!self)
                return;
            // Switching off drops the bits chosen so far and hides the row, so no old flags travel
            // on with the plan.
            self->m_flags = on ? bits : 0;
            if (!on && self->m_flagRow)
                self->m_flagRow->hide();
        });
        col->addWidget(m_flagRow);
    }
    OptionEditItem::Options remark;
    remark.title = S::bill_remark_title();
    remark.hintText = S::common_click_to_input();
    remark.lengthLimit = 100;
    auto *remarkRow = new OptionEditItem(remark, this);
    m_remark = remarkRow->field();
    m_remark->setObjectName(QStringLiteral("remarkField"));
    // The wizard passes an earlier remark here or, failing that, the plan's name, as a starting
    // text the user can change.
    if (!initialRemark.isEmpty())
        m_remark->setText(initialRemark);
    col->addWidget(remarkRow);
    m_imageIndicator = new ImageIndicator(this);
    // The tap handler uses m_panel, which is created further down. That works because the member
    // is read at the time of the tap, when the constructor has long finished.
    col->addWidget(pickRow(S::bill_image_title(), QString(), m_imageIndicator,
                           [this] {
                               setFocus();
                               m_panel->setVisible(!m_panel->isVisible());
                               refresh();
                           },
                           QStringLiteral("imageRow"), false));
    // Built even while hidden: its pictures and uploads go on.
    m_panel = new ImagePanelWidget({}, this);
    m_panel->setObjectName(QStringLiteral("imagePanel"));
    m_panel->hide();
    // Keeps the indicator in the row current while pictures are added or finish, also with the
    // panel closed.
    connect(m_panel, &ImagePanelWidget::imagesChanged, this, [this] { refresh(); });
    col->addWidget(m_panel);
    KitButton *next = nextButton(this);
    connect(next, &KitButton::clicked, this, [this] { this->next(); });
    wrapButton(col, next);
    col->addStretch(1);
    // Comes last because refresh() uses the category label, the indicator and the panel, and these
    // must exist by then.
    refresh();
}

void InstallmentSubmitPage1::refresh()
{
    showChoice(m_categoryLabel, m_category ? m_category->name : std::nullopt);
    m_imageIndicator->setState(m_panel, m_panel->isVisible());
}

// Asks in two stages, first for the book and then for a category of that book, since the second
// sheet needs the book's id. Leaving either sheet without a choice keeps the category as it was.
void InstallmentSubmitPage1::chooseCategory()
{
    setFocus();
    QPointer<InstallmentSubmitPage1> self(this);
    choose_book_sheet::show(
        this,
        [self](const Book &book) {
            // The step may be gone by the time a book is picked, and the category sheet is shown
            // on top of it.
            if (!self)
                return;
            ChooseCategorySheetWidget::Args a;
            a.title = QStringLiteral("选择分类");
            a.bookId = book.bookid.value_or(-1);
            a.type = 0;
            a.levels = 2;
            // The holder receives the sheet that show() returns, so the selection callback can
            // close it although it is written first. The category is then stored if the step still
            // exists.
            auto sheet = std::make_shared<QPointer<ChooseCategorySheetWidget>>();
            a.onSelect = [self, sheet](const Category &c) {
                if (*sheet)
                    closeOverlayOf(*sheet);
                if (self)
                    self->setCategory(c);
            };
            *sheet = ChooseCategorySheetWidget::show(self, a);
        },
        S::title_choose_book(), -1, std::nullopt);
}

void InstallmentSubmitPage1::setCategory(const Category &category)
{
    m_category = category;
    refresh();
}

// A category is required, while the remark may stay empty and is passed on as typed. On success
// the values go to the wizard, which writes them to the plan.
void InstallmentSubmitPage1::next()
{
    if (!m_category) {
        functions::toast(QStringLiteral("请选择账单分类"));
        return;
    }
    // A picture still on its way up has no key yet, and the wizard keeps just pictures that have
    // one; going on now would lose it.
    if (!m_panel->isImagePrepared()) {
        functions::toast(S::bill_image_is_uploading());
        return;
    }
    // A flag row that is absent or hidden yields 0, whatever m_flags holds.
    m_onNext(*m_category, m_remark->text(), m_panel->images(), m_flagRow && m_flagRow->isVisible() ? m_flags : 0);
}

// ---- step 2 ----

InstallmentSubmitPage2::InstallmentSubmitPage2(Installment *plan, QWidget *parent)
    : QWidget(parent)
    , m_plan(plan)
{
    // The plan is borrowed from the wizard and not copied, so what is set here is set in the
    // wizard's plan. Its data must be present: refresh() and the setters use it without a test.
    setObjectName(QStringLiteral("InstallmentSubmitPage2"));
    QVBoxLayout *col = column(this);
    col->addWidget(installment_submit::buildPageIndicator(2, this));
    col->addSpacing(12);

    // Starts switched on. The row has no tap action of its own, the switch takes the clicks, and
    // its state is read once, in _doSave().
    m_inCount = new KLSwitchWidget(true);
    m_inCount->setObjectName(QStringLiteral("inCountSwitch"));
    col->addWidget(pickRow(S::installment_incount(), S::installment_incount_tips(), m_inCount, {},
                           QStringLiteral("inCountRow")));

    m_total = fieldRow(col, S::installment_total_money(), QStringLiteral("0.00"), 12, true, QStringLiteral("totalField"));
    // Four digits allow up to 9999 periods; the limit for periods already done is the same.
    m_count = fieldRow(col, S::installment_total_count(), S::installment_count_hint(), 4, false,
                       QStringLiteral("countField"));
    // The executed row: label and its long hint on the left, the field on the right.
    auto *exec = new cycle_views::CardPanel(this);
    // Built by hand because fieldRow() has no place for a second line. The 8 to 2 stretch gives
    // the long hint most of the width and the short number the rest.
    auto *eh = new QHBoxLayout(exec);
    eh->setContentsMargins(16, 8, 16, 8);
    auto *ev = new QVBoxLayout;
    ev->addWidget(cycle_views::label(S::installment_has_count(), [](const Theme &t) { return t.bodyMedium; }));
    ev->addWidget(cycle_views::label(S::installment_has_count_hint(), cycle_views::hint));
    eh->addLayout(ev, 8);
    m_executed = new QLineEdit(exec);
    m_executed->setObjectName(QStringLiteral("executedField"));
    m_executed->setFrame(false);
    m_executed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_executed->setPlaceholderText(S::installment_count_hint());
    m_executed->setMaxLength(4);
    m_executed->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), m_executed));
    m_executed->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;border:none}"));
    eh->addWidget(m_executed, 2);
    col->addWidget(exec);

    m_moneyTips = cycle_views::label(QString(), cycle_views::hint, this);
    m_moneyTips->setObjectName(QStringLiteral("moneyTips"));
    m_moneyTips->setContentsMargins(12, 8, 12, 8);
    col->addWidget(m_moneyTips);
    m_fee = fieldRow(col, S::installment_total_fee(), QStringLiteral("0.00"), 12, true, QStringLiteral("feeField"));
    m_feeTypeLabel = valueLabel(this);
    col->addWidget(pickRow(S::installment_fee_type(), QString(), m_feeTypeLabel, [this] { showFeeTypePicker(); },
                           QStringLiteral("feeTypeRow")));
    m_feeTips = cycle_views::label(QString(), cycle_views::hint, this);
    m_feeTips->setObjectName(QStringLiteral("feeTips"));
    m_feeTips->setContentsMargins(12, 8, 12, 8);
    col->addWidget(m_feeTips);
    m_leftTypeLabel = valueLabel(this);
    col->addWidget(pickRow(S::installment_left_type_title(), S::installment_left_type_tips(), m_leftTypeLabel,
                           [this] { showLeftTypePicker(); }, QStringLiteral("leftTypeRow")));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 24, 12, 12);
    buttons->setSpacing(12);
    m_planButton = new KitButton(S::installment_plan(), KitButton::Kind::Outlined, this);
    m_planButton->setObjectName(QStringLiteral("planButton"));
    m_planButton->setMinHeight(44);
    connect(m_planButton, &KitButton::clicked, this, [this] { _showPlan(); });
    buttons->addWidget(m_planButton, 1);
    m_saveButton = new KitButton(S::common_save(), KitButton::Kind::Filled, this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setMinHeight(44);
    // Saving is offered after the schedule has been looked at: refresh() shows the button once
    // _showPlan() has cleared m_saveHidden.
    m_saveButton->hide();
    connect(m_saveButton, &KitButton::clicked, this, [this] { _onSave(); });
    buttons->addWidget(m_saveButton, 1);
    col->addLayout(buttons);
    col->addStretch(1);

    // The field for periods already done is left out, as none of the texts in refresh() depend on
    // it; _preCheck() reads it when needed.
    for (QLineEdit *f : {m_total, m_count, m_fee})
        connect(f, &QLineEdit::textChanged, this, [this] { refresh(); });
    refresh();
}

// Turns the code kept in the plan into text for the user. An unknown or empty code gives "--", so
// a plan without a fee type still has something to show.
QString InstallmentSubmitPage2::feeTypeLabel(const QString &v)
{
    if (v == QLatin1String("ave"))
        return S::installment_fee_type_average();
    if (v == QLatin1String("first"))
        return S::installment_fee_type_first();
    if (v == QLatin1String("last"))
        return S::installment_fee_type_last();
    return QStringLiteral("--");
}

// The same for the way an uneven remainder is spread, with four codes and the same "--" for
// anything else.
QString InstallmentSubmitPage2::leftTypeLabel(const QString &v)
{
    if (v == QLatin1String("first"))
        return S::installment_left_ave_first();
    if (v == QLatin1String("last"))
        return S::installment_left_ave_last();
    if (v == QLatin1String("rndf"))
        return S::installment_left_round_first();
    if (v == QLatin1String("rnd"))
        return S::installment_left_round_last();
    return QStringLiteral("--");
}

// These two sort the four codes by the end of the plan that takes the uneven part: "first" and
// "rndf" the beginning, "last" and "rnd" the end. A code that fits neither is what leads the tips
// to "--".
static bool remainderFirst(const QString &l) { return l == QLatin1String("first") || l == QLatin1String("rndf"); }
static bool remainderLast(const QString &l) { return l == QLatin1String("last") || l == QLatin1String("rnd"); }

// Puts the split of the amount into a sentence. Without a positive amount and count the result is
// empty, which makes refresh() hide the line; it also keeps a count of 0 away from the split.
QString InstallmentSubmitPage2::buildMoneyTips(double money, qint64 count, const QString &leftType)
{
    if (count <= 0 || !(money > 0))
        return QString();
    const QList<double> ab = installment_utils::getInstallmentLeftValue(money, count, leftType);
    const QString a = date_utils::formatMoney(ab[0]);
    const QString b = date_utils::formatMoney(ab[1]);
    const QChar sp(QLatin1Char(' '));
    // Equal values mean the periods all cost the same, so one figure is enough. Otherwise the
    // first value goes into the first half of the sentence and the second into the other half.
    if (ab[0] == ab[1])
        return S::installment_ave_money_tips_average() + sp + a;
    if (remainderFirst(leftType))
        return S::installment_ave_money_tips_first_1() + sp + a + sp + S::installment_ave_money_tips_first_2() + sp + b;
    if (remainderLast(leftType))
        return S::installment_ave_money_tips_last_1() + sp + a + sp + S::installment_ave_money_tips_last_2() + sp + b;
    return QStringLiteral("--");
}

// Works like buildMoneyTips(), with the fee type decided first. The left type matters just for a
// fee spread over the periods.
QString InstallmentSubmitPage2::buildFeeTips(double fee, qint64 count, const QString &feeType, const QString &leftType)
{
    if (count <= 0 || !(fee > 0))
        return QString();
    const QChar sp(QLatin1Char(' '));
    const QString f = date_utils::formatMoney(fee);
    // A fee charged in one go is not split, so the full sum is printed: 60 with "first" over 12
    // periods reads as 60 in the first period.
    if (feeType == QLatin1String("first"))
        return S::installment_ave_fee_tips_first_1() + sp + f + sp + S::installment_ave_fee_tips_first_2();
    if (feeType == QLatin1String("last"))
        return S::installment_ave_fee_tips_last_1() + sp + f + sp + S::installment_ave_fee_tips_last_2();
    // This has to come before the split below, which would otherwise run for an unknown fee type
    // as well.
    if (feeType != QLatin1String("ave"))
        return QStringLiteral("--");
    const QList<double> ab = installment_utils::getInstallmentLeftValue(fee, count, leftType);
    const QString a = date_utils::formatMoney(ab[0]);
    const QString b = date_utils::formatMoney(ab[1]);
    if (ab[0] == ab[1])
        return S::installment_ave_fee_tips_average() + sp + a;
    if (remainderFirst(leftType))
        return S::installment_ave_fee_tips_average_first_1() + sp + a + sp + S::installment_ave_fee_tips_average_first_2()
               + sp + b;
    if (remainderLast(leftType))
        return S::installment_ave_fee_tips_average_last_1() + sp + a + sp + S::installment_ave_fee_tips_average_last_2()
               + sp + b;
    return QStringLiteral("--");
}

QString InstallmentSubmitPage2::moneyTips() const { return m_moneyTips->text(); }
QString InstallmentSubmitPage2::feeTips() const { return m_feeTips->text(); }

// Works out the texts and the button states from the fields and the plan. It writes to labels and
// buttons and not to the fields, so the textChanged connections do not call it again in a loop.
void InstallmentSubmitPage2::refresh()
{
    const QString left = m_plan->data->lefttype.value_or(QString());
    const QString feeType = m_plan->data->feetype.value_or(QString());
    const qint64 count = readCount(m_count);
    m_moneyTips->setText(buildMoneyTips(readMoneyField(m_total), count, left));
    // Hiding an empty tip also removes its margins, which would leave a gap between the rows.
    m_moneyTips->setVisible(!m_moneyTips->text().isEmpty());
    m_feeTips->setText(buildFeeTips(readMoneyField(m_fee), count, feeType, left));
    m_feeTips->setVisible(!m_feeTips->text().isEmpty());
    m_feeTypeLabel->setText(feeTypeLabel(feeType));
    m_leftTypeLabel->setText(leftTypeLabel(left));
    m_saveButton->setVisible(!m_saveHidden);
    m_saveButton->setLoading(m_saving);
}

// The type goes into the plan at once, as does the one in setLeftType(). That is why _preCheck()
// copies the numbers and not these two.
void InstallmentSubmitPage2::setFeeType(const QString &v)
{
    m_plan->data->feetype = v;
    refresh();
}

void InstallmentSubmitPage2::setLeftType(const QString &v)
{
    m_plan->data->lefttype = v;
    refresh();
}

// Offers the fee types as text and stores the matching code. The sheet is closed through a shared
// holder, as in chooseAsset().
void InstallmentSubmitPage2::showFeeTypePicker()
{
    setFocus();
    const QStringList values{QStringLiteral("ave"), QStringLiteral("first"), QStringLiteral("last")};
    QStringList labels;
    // The labels are made from the codes in the same order, so the index the sheet reports also
    // picks the code.
    for (const QString &v : values)
        labels << feeTypeLabel(v);
    QPointer<InstallmentSubmitPage2> self(this);
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new SimpleOptionListSheet(labels, S::installment_fee_type(), [self, values, holder](int i, const QString &) {
        if (*holder)
            closeOverlayOf(*holder);
        // An index outside the list changes nothing; the sheet has been closed all the same.
        if (self && i >= 0 && i < values.size())
            self->setFeeType(values[i]);
    });
    *holder = sheet;
    sheet->setObjectName(QStringLiteral("feeTypeSheet"));
    base::showSheet(this, sheet);
}

void InstallmentSubmitPage2::showLeftTypePicker()
{
    setFocus();
    const QStringList values{QStringLiteral("first"), QStringLiteral("last"), QStringLiteral("rndf"), QStringLiteral("rnd")};
    QStringList labels;
    for (const QString &v : values)
        labels << leftTypeLabel(v);
    // Labels and hints are separate lists matched by position, so a new code in values needs its
    // hint at the same place here.
    const QStringList hints{S::installment_left_ave_first_tips(), S::installment_left_ave_last_tips(),
                            S::installment_left_round_first_tips(), S::installment_left_round_last_tips()};
    QPointer<InstallmentSubmitPage2> self(this);
    auto holder = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new SimpleOptionListSheet(
        labels, S::installment_left_type_title(),
        [self, values, holder](int i, const QString &) {
            if (*holder)
                closeOverlayOf(*holder);
            if (self && i >= 0 && i < values.size())
                self->setLeftType(values[i]);
        },
        hints);
    *holder = sheet;
    sheet->setObjectName(QStringLiteral("leftTypeSheet"));
    base::showSheet(this, sheet);
}

// Checks the numbers and then copies them into the plan. The copying starts after the last check,
// so refused input leaves the plan as it was. Preview and save both call it, and so both work with
// what the fields hold at that moment.
bool InstallmentSubmitPage2::_preCheck()
{
    setFocus();
    const double money = readMoneyField(m_total);
    // Written as a negation so that a value that is not a number is refused along with zero.
    if (!(money > 0)) {
        functions::toast(QStringLiteral("请输入分期总金额"));
        return false;
    }
    const qint64 count = readCount(m_count);
    if (count <= 0) {
        functions::toast(QStringLiteral("请输入总期数"));
        return false;
    }
    // An empty field means that no period is done yet. A plan may be entered as complete: 12 of 12
    // passes, 13 of 12 is refused.
    const qint64 executed = readCount(m_executed);
    // More periods done than the plan has would show a negative number left.
    if (executed < 0 || executed > count) {
        functions::toast(QStringLiteral("已执行期数不能大于总期数"));
        m_executed->setFocus();
        return false;
    }
    m_plan->totalMoney = money;
    m_plan->totalCount = count;
    m_plan->count = executed;
    // An empty fee field reads as 0 and is copied like any other amount, so clearing the field
    // removes a fee taken over by an earlier preview.
    const double fee = readMoneyField(m_fee);
    if (fee >= 0)
        m_plan->totalFee = fee;
    return true;
}

// Opens the schedule for the values as entered, and through that unlocks saving.
void InstallmentSubmitPage2::_showPlan()
{
    if (!_preCheck())
        return;
    if (m_saveHidden) {
        // The save button appears a second later, when the sheet has been asked for already. With
        // this page as its context the timer is dropped if the page goes first. Another press
        // within that second starts a second timer, which merely sets the same state again.
        QTimer::singleShot(1000, this, [this] {
            m_saveHidden = false;
            refresh();
        });
    }
    // The sheet takes a copy of the plan, so it does not depend on this step while it is open.
    auto *sheet = new InstallmentPlanBillsSheet(*m_plan);
    base::showSheet(this, sheet, true);
}

// Asks for confirmation before sending. The running save is checked first, so a second press
// cannot open another dialog, and the fields are checked again because they may have changed since
// the preview.
void InstallmentSubmitPage2::_onSave()
{
    if (m_saving || !_preCheck())
        return;
    QPointer<InstallmentSubmitPage2> self(this);
    platform_utils::DialogReactArgs args;
    // The dialog can outlast the step, hence the guarded pointer. The save runs detached, since a
    // button handler cannot wait for it.
    args.confirmCallback = [self] {
        if (self)
            async::startDetached(self->_doSave(), "installment save");
    };
    platform_utils::showDialogReact(this, S::common_confirm(), S::installment_save_message(), args);
}

namespace {
// The server has taken the plan (and booked the periods already due): this device follows whether
// or not the editor is still open, or the user would enter the plan again.
void followAcceptedPlan(const std::optional<InstallmentSubmitBean> &answer)
{
    bool stored = false;
    // Trouble with the local store is logged and goes no further: the caller still has to close
    // the page, and the event below still has to go out.
    try {
        if (answer && answer->install) {
            // The flag is set after the insert, so an exception from it leaves the flag false and
            // the list is expired below. An exception from the due bills later on does not undo
            // it.
            InstallmentDao().insertOrReplace(*answer->install);
            stored = true;
        } else {
            logger::w(QStringLiteral("installment saved without the plan in the answer"));
        }
        // Called even when the answer has no plan, as it may still bring bills.
        plan_store::storeDueBills(answer ? answer->bills : std::nullopt);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("installment store failed: ") + QString::fromUtf8(e.what()));
    }
    // Missing here, the plan would stay off the list until its stamp ran out.
    if (!stored)
        plan_store::expireList(plan_store::kInstallmentStamp);
    // Sent after storing or expiring, so that a list which reloads on this event meets the new
    // state. InstallmentListPage registers for the same name.
    EventBus::instance().sendEvent(QStringLiteral("install_refresh_loc"));
    // The server may have moved the account's balance by booking what was due, whatever its
    // answer holds; no account page need be open to take it.
    async::startDetached(DataSyncer::instance().followServer(), "accounts after a booking");
}
} // namespace

// Sends the plan and deals with the answer. The numbers have been written by _preCheck() before
// the dialog; the user and the switch are added here.
QCoro::Task<> InstallmentSubmitPage2::_doSave()
{
    // The page can be closed while the request runs. From the co_await on, members may be touched
    // just after this pointer has been tested.
    QPointer<InstallmentSubmitPage2> self(this);
    const QString uid = home_hooks::isLoggedIn() ? home_hooks::userId() : QString();
    m_plan->userid = uid;
    m_plan->inCount = m_inCount->isChecked() ? 1 : 0;
    // Turned into JSON before the wait, so the request does not depend on the plan, which lives in
    // the wizard.
    const Json map = m_plan->toJson();
    m_saving = true;
    refresh();
    const APIResult<InstallmentSubmitBean> r = co_await InstallmentAPI().submit(uid, map);
    // On a refusal the button is released and the form stays open with its input, ready for
    // another try.
    if (r.ec != 200) {
        if (self) {
            m_saving = false;
            refresh();
        }
        co_return;
    }
    // The server took the plan even when its answer leaves it out: the page closes all the same
    // (staying open would invite a second, duplicate plan) and the list asks the server next.
    followAcceptedPlan(r.data);
    // m_saving is not reset on this path, so the save button stays blocked while the page is
    // leaving.
    if (self)
        base::popPage(self);
}

// ---- the wizard ----

InstallmentSubmitPage::InstallmentSubmitPage(QWidget *parent)
    : BasePage(parent)
    , m_plan(Installment::newInstance())
{
    setObjectName(QStringLiteral("InstallmentSubmitPage"));
    QVBoxLayout *col = column(this);
    KLAppBar::Options bar;
    bar.title = S::installment_submit_title();
    bar.withDivider = false;
    col->addWidget(new KLAppBar(bar, this));
    m_scroll = new QScrollArea(this);
    // The step takes the width of the view and scrolls up and down when it is taller, so no
    // sideways bar is wanted.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    col->addWidget(m_scroll, 1);
    // Needs m_scroll, so it comes after the scroll area is set up.
    showStep(0);
}

// Builds the wanted step afresh and puts it in place of the one shown. Any number other than 0 and
// 1 leads to the last step. What was entered before survives in m_plan, not in the widgets.
void InstallmentSubmitPage::showStep(int step)
{
    m_step = step;
    QWidget *page = nullptr;
    if (step == 0) {
        page = new InstallmentSubmitPage0([this](const QString &name, const Asset &asset, const QDateTime &start) {
            m_plan.startInSec = start.toSecsSinceEpoch();
            m_plan.name = name;
            m_plan.assetid = asset.assetId.value_or(-1);
            // Switching right here would remove the step in the middle of its own next(). The zero
            // timer waits for the event loop, when that call has returned.
            QTimer::singleShot(0, this, [this] { showStep(1); });
        });
    } else if (step == 1) {
        // With no remark yet the plan's name is offered instead: a plan named "Phone" starts with
        // the remark "Phone".
        const QString remark = m_plan.data->remark.value_or(QString());
        page = new InstallmentSubmitPage1(
            [this](const Category &c, const QString &remark, const QList<FileItemPtr> &images, int flags) {
                // The category is kept whole as well as by id; one without an id is recorded as
                // -1.
                m_plan.data->category = c;
                m_plan.data->cateid = c.id.value_or(-1);
                m_plan.data->remark = remark;
                m_plan.data->billflag = flags;
                QList<QString> keys;
                // Entries that are null, not uploaded or without a key are passed over, so the
                // plan refers just to pictures the server can find by key.
                for (const FileItemPtr &item : images)
                    if (item && item->isUrl() && item->fileKey)
                        keys << *item->fileKey;
                if (!keys.isEmpty())
                    m_plan.data->images = keys;
                QTimer::singleShot(0, this, [this] { showStep(2); });
            },
            remark.isEmpty() ? m_plan.name.value_or(QString()) : remark);
    } else {
        // Passes the address of the wizard's own plan, so what the last step sets and sends
        // includes the values of the first two.
        page = new InstallmentSubmitPage2(&m_plan);
    }
    // The old step goes after its own callback has returned.
    base::replaceScrollBody(m_scroll, page);
    m_stepPage = page;
}
