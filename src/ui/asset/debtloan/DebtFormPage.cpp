/*
 * Keeps the state of a debt form in members (typed texts, account, date, pictures, saving) and
 * treats the rows as throwaway widgets made from it. rebuild() empties the form, has buildRows()
 * add the rows anew and sets the title; choosing an account or a date, or folding the pictures,
 * changes a member and then rebuilds. Typed text survives this because named rows write to m_texts
 * and start from it when made again. The save button leads to onSave() unless a save is already
 * under way.
 */
#include "ui/asset/debtloan/DebtFormPage.h"

#include "utils/Clock.h"
#include "core/functions.h"
#include "texts/S.h"
#include "ui/asset/ChooseAssetSheetWidget.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/CentredForm.h"
#include "ui/image/FileItem.h"
#include "ui/image/ImagePanelWidget.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/picker/DatePickerWidget.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/date_utils.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace debt_form {

QString dateText(const QDateTime &d, bool withTime)
{
    const qint64 sec = d.toSecsSinceEpoch();
    return withTime ? date_utils::time2DateTimeNoSecond(sec) : date_utils::time2Date(sec);
}

double amountOf(const QString &text)
{
    return functions::string2Double(text.trimmed());
}

} // namespace debt_form

// Leaves the form without rows; they appear with the first rebuild().
DebtFormPage::DebtFormPage(QWidget *parent) : BasePage(parent), m_date(date_utils::fromSec(kclock::nowSec()))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    KLAppBar::Options bar;
    m_bar = new KLAppBar(bar, this);
    col->addWidget(m_bar);
    const base::CentredForm f = base::buildCentredForm(this, QMargins(12, 12, 12, 24));
    m_body = f.body;
    m_form = f.form;
    col->addWidget(f.scroll, 1);
    // A tap outside the inputs takes the focus (and the keyboard) away.
    setFocusPolicy(Qt::ClickFocus);
    f.outer->setFocusPolicy(Qt::ClickFocus);
}

void DebtFormPage::rebuild()
{
    // The panel holds the pictures and has to outlive the rows, so it is detached before they are
    // cleared; addPictureRow() puts it back.
    if (m_images)
        m_images->setParent(nullptr);
    while (QLayoutItem *it = m_form->takeAt(0)) {
        if (QWidget *w = it->widget(); w && w != m_images.data()) {
            w->hide();
            // A tap on one of these rows can be what started rebuild(), and its handler is then
            // still running. The row is therefore hidden now and deleted later by the event loop.
            w->deleteLater();
        }
        delete it;
    }
    // The old fields and button are on their way out; forgetting them keeps textOf(), focusRow()
    // and setSaving() from reaching them.
    m_fields.clear();
    m_save = nullptr;
    buildRows();
    m_form->addStretch(1);
    if (m_bar)
        m_bar->setTitle(pageTitle());
}

void DebtFormPage::setSaving(bool on)
{
    m_saving = on;
    if (m_save)
        m_save->setLoading(on);
}

void DebtFormPage::finish()
{
    base::popPage(this);
}

void DebtFormPage::setChosenAccount(const std::optional<Asset> &account)
{
    m_account = account;
    rebuild();
}

void DebtFormPage::setChosenDate(const QDateTime &d)
{
    m_date = d;
    rebuild();
}

QString DebtFormPage::textOf(const QString &name) const
{
    // A live field answers first. Without one the remembered text does, or an empty string for a
    // name that was not set.
    if (const auto f = m_fields.value(name))
        return f->text();
    return m_texts.value(name);
}

void DebtFormPage::setTextOf(const QString &name, const QString &text)
{
    // Stored even when no field exists, so a text set before the row is built becomes its starting
    // text.
    m_texts[name] = text;
    if (const auto f = m_fields.value(name))
        f->setText(text);
}

void DebtFormPage::focusRow(const QString &name)
{
    if (const auto f = m_fields.value(name))
        f->setFocus();
}

std::optional<double> DebtFormPage::amountFromRow(const QString &name)
{
    const QString text = textOf(name).trimmed();
    // The limit counts the characters of the trimmed text, the point included: 123456789.12 has 12
    // and passes, 1234567890.12 has 13 and is refused.
    if (text.isEmpty() || text.size() > 12) {
        functions::toast(text.isEmpty() ? S::alert_no_money() : S::alert_money_to_large_12());
        focusRow(name);
        return std::nullopt;
    }
    const double amount = debt_form::amountOf(text);
    // Only negative amounts are refused here; zero passes, so a caller that needs more than zero
    // has to check that itself.
    if (amount < 0) {
        focusRow(name);
        functions::toast(S::alert_no_money());
        return std::nullopt;
    }
    return amount;
}

QLineEdit *DebtFormPage::addTextRow(const QString &title, const QString &text, int limit, bool enabled,
                                    const QString &name)
{
    OptionEditItem::Options o;
    o.title = title;
    o.hintText = S::common_click_to_input();
    o.lengthLimit = limit;
    o.isEnabled = enabled;
    auto *row = new OptionEditItem(o);
    QLineEdit *f = row->field();
    // A remembered text wins over the one given, which therefore only serves until the name has an
    // entry in m_texts. An unnamed row is not remembered and starts from the given text each time
    // it is built.
    f->setText(name.isEmpty() ? text : m_texts.value(name, text));
    if (!name.isEmpty()) {
        f->setObjectName(name);
        m_texts[name] = f->text();
        m_fields[name] = f;
        connect(f, &QLineEdit::textChanged, this, [this, name](const QString &t) { m_texts[name] = t; });
    }
    m_form->addWidget(row);
    return f;
}

QLineEdit *DebtFormPage::addMoneyRow(const QString &title, const QString &text, const QString &name)
{
    OptionEditItem::Options o;
    o.title = title;
    o.hintText = KLMoneyFormatter::getEmptyMoneyHint();
    o.lengthLimit = 12;
    o.isMoney = true;
    auto *row = new OptionEditItem(o);
    QLineEdit *f = row->field();
    f->setObjectName(name);
    f->setText(m_texts.value(name, text));
    // Written by hand because textChanged is connected only below, after setText(). Reading it
    // back from the field stores what the field really holds.
    m_texts[name] = f->text();
    m_fields[name] = f;
    connect(f, &QLineEdit::textChanged, this, [this, name](const QString &t) { m_texts[name] = t; });
    m_form->addWidget(row);
    return f;
}

void DebtFormPage::addAccountRow(const QString &title, const QString &explanation)
{
    ListTileWithLongTrailing::Options o;
    o.title = title;
    o.subTitle = explanation;
    o.trailing = m_account ? m_account->name.value_or(QString()) : S::common_to_select();
    QPointer<DebtFormPage> self(this);
    o.onTap = [self] {
        if (self)
            self->chooseAccount();
    };
    auto *row = new ListTileWithLongTrailing(o);
    row->setObjectName(QStringLiteral("debtAccountRow"));
    m_form->addWidget(row);
}

void DebtFormPage::chooseAccount()
{
    // Moves the focus to the page, so that no input keeps it while the sheet is open.
    setFocus();
    QPointer<DebtFormPage> self(this);
    ChooseAssetSheetWidget::Options o;
    o.title = ChooseAssetSheetWidget::Options().title;
    o.canChooseNull = true;
    o.choosedAssetId = m_account ? m_account->assetId.value_or(-1) : -1;
    ChooseAssetSheetWidget::openSheet(this, o, [self](const std::optional<Asset> &chosen) {
        if (!self)
            return;
        // No account counts as -1, so picking none again, or the same account, leaves the form as
        // it is instead of rebuilding it.
        const qint64 was = self->m_account ? self->m_account->assetId.value_or(-1) : -1;
        const qint64 now = chosen ? chosen->assetId.value_or(-1) : -1;
        if (was != now)
            self->setChosenAccount(chosen);
    });
}

void DebtFormPage::addDateRow(const QString &title, bool withTime, const std::optional<QDateTime> &first,
                              const std::optional<QDateTime> &last)
{
    ListTileWithLongTrailing::Options o;
    o.title = title;
    o.trailing = m_date.isValid() ? debt_form::dateText(m_date, withTime) : S::common_to_select();
    o.accentTrailing = m_date.isValid();
    QPointer<DebtFormPage> self(this);
    o.onTap = [self, withTime, first, last] {
        if (self)
            self->chooseDate(withTime, first, last);
    };
    auto *row = new ListTileWithLongTrailing(o);
    row->setObjectName(QStringLiteral("debtDateRow"));
    m_form->addWidget(row);
}

void DebtFormPage::chooseDate(bool withTime, const std::optional<QDateTime> &first, const std::optional<QDateTime> &last)
{
    setFocus();
    QPointer<DebtFormPage> self(this);
    DatePickerWidget::Options o;
    // Without a valid date the row asks the user to select one, and the picker then opens at the
    // current time.
    o.initialDate = m_date.isValid() ? m_date : date_utils::fromSec(kclock::nowSec());
    o.showTime = withTime;
    o.showQuickItems = true;
    o.firstDate = first;
    o.lastDate = last;
    o.onConfirm = [self](const QDateTime &d) {
        if (self)
            self->setChosenDate(d);
    };
    DatePickerWidget::showInSheet(this, o);
}

ImagePanelWidget *DebtFormPage::imagePanel()
{
    if (!m_images)
        m_images = new ImagePanelWidget(QList<FileItemPtr>());
    return m_images;
}

void DebtFormPage::setInitialPictures(const std::optional<QList<QString>> &keys)
{
    // The old panel goes together with its pictures. The new one has no place in the form until a
    // rebuild() adds it, and its section starts open only if there are keys.
    if (m_images)
        m_images->deleteLater();
    QStringList list;
    if (keys)
        list = QStringList(keys->begin(), keys->end());
    m_images = new ImagePanelWidget(ImagePanelWidget::itemsOfKeys(list));
    m_pictureOpen = !list.isEmpty();
}

void DebtFormPage::addPictureRow(const QString &title)
{
    ImagePanelWidget *panel = imagePanel();
    ListTileWithLongTrailing::Options o;
    o.title = title;
    const int n = int(panel->images().size());
    // Counted when the row is made: folded with three pictures it reads "3张", open it shows the
    // arrow instead.
    o.trailing = m_pictureOpen ? QStringLiteral("▾") : QString::number(n) + QStringLiteral("张");
    QPointer<DebtFormPage> self(this);
    o.onTap = [self] {
        if (!self)
            return;
        self->setFocus();
        self->m_pictureOpen = !self->m_pictureOpen;
        self->rebuild();
    };
    auto *row = new ListTileWithLongTrailing(o);
    row->setObjectName(QStringLiteral("debtPictureRow"));
    m_form->addWidget(row);
    m_form->addWidget(panel);
    // When folded, the panel stays in the form and keeps its pictures, so picturesReady() and
    // pictureKeys() still take them into account.
    panel->setVisible(m_pictureOpen);
}

void DebtFormPage::addSaveButton(const QString &text)
{
    m_form->addSpacing(24);
    ProcessButton::Options po;
    po.text = text;
    // A rebuild() during a save makes a new button, which has to start in the loading state.
    po.loading = m_saving;
    po.roundCorner = 8;
    QPointer<DebtFormPage> self(this);
    po.onPressed = [self] {
        if (self && !self->m_saving)
            self->onSave();
    };
    m_save = new ProcessButton(po);
    m_save->setObjectName(QStringLiteral("debtSaveButton"));
    m_form->addWidget(m_save);
}

bool DebtFormPage::picturesReady() const
{
    // A form whose panel was not created has nothing to wait for and counts as ready.
    if (m_images && !m_images->isImagePrepared()) {
        functions::toast(S::bill_image_is_uploading());
        return false;
    }
    return true;
}

std::optional<QList<QString>> DebtFormPage::pictureKeys() const
{
    // No panel and a panel that returns no keys both give nullopt, which callers can tell apart
    // from an empty list.
    if (!m_images)
        return std::nullopt;
    const std::optional<QStringList> keys = m_images->getImageKeys();
    if (!keys)
        return std::nullopt;
    return QList<QString>(keys->begin(), keys->end());
}
