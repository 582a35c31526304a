/*
 * Presents the form for adding a card or editing a given one, and submits it to the server. Saving
 * validates the fields, builds a Card from them and hands it to the presenter, which stores the
 * card the server returns, announces the change and reports back to the page. A submitting flag is
 * raised before the request and lowered only on failure, so a page has one submit under way at a
 * time. The four inputs share one index across labels, error lines and limits, and the chosen card
 * type decides the wording of the first.
 */
#include "ui/card/submit/CardSubmit.h"

#include "core/async/Detach.h"
#include "core/eventbus/EventBus.h"
#include "core/network/api/CardAPI.h"
#include "database/CardDao.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/card/list/CardManagePresenterImpl.h"
#include "ui/common/CentredForm.h"
#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLTextArea.h"
#include "ui/widget/sheet/ListSheet.h"
#include "utils/logger.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Positions in the label, error, limit and message arrays. m_fields is filled only for the first
// three; the remark lives in m_remark, so code that loops over all four must branch on kRemark.
constexpr int kName = 0, kNumber = 1, kOwner = 2, kRemark = 3;

// Absent values are written as null rather than left out, so the object has the same keys for a
// new card as for a stored one. The ordered type keeps them in the order assigned here.
nlohmann::ordered_json cardJson(const Card &c)
{
    using json = nlohmann::ordered_json;
    const auto text = [](const std::optional<QString> &v) { return v ? json(v->toStdString()) : json(nullptr); };
    const auto num = [](const std::optional<qint64> &v) { return v ? json(*v) : json(nullptr); };
    json j = json::object();
    j["id"] = num(c.id);
    j["userid"] = text(c.userid);
    j["type"] = num(c.type);
    j["cardno"] = text(c.cardno);
    j["bank"] = text(c.bank);
    j["owner"] = text(c.owner);
    j["remark"] = text(c.remark);
    j["createtime"] = num(c.createtime);
    j["sort"] = num(c.sort);
    return j;
}
} // namespace

// Reports to the view once on each path. The view is fetched anew and tested at each report, since
// the page may have closed during the request; the local write and the event do not depend on it.
QCoro::Task<> SubmitCardPresenterImpl::send(ViewRef view, Card card)
{
    // Decided from the card as sent: a positive id means an existing row to update, a missing or
    // non-positive one means an insert.
    const bool stored = card.id && *card.id > 0;
    const QString uid = home_hooks::userId();
    if (uid.isEmpty()) {
        if (auto *v = view.get())
            v->onSubmitFinished(false);
        co_return;
    }
    const auto r = co_await CardAPI().submit(uid, cardJson(card));
    if (!r.isSuccess() || !r.data) {
        if (auto *v = view.get())
            v->onSubmitFinished(false);
        co_return;
    }
    bool written = false;
    try {
        CardDao dao;
        // The server's version of the card is stored, not the one that was sent.
        written = stored ? dao.update(*r.data) : dao.insert(*r.data);
    } catch (const std::exception &e) {
        logger::w(QStringLiteral("card not stored: ") + QString::fromUtf8(e.what()));
    }
    if (written)
        EventBus::instance().sendEvent(QStringLiteral("card.submit"));
    // The server has accepted the card by now, so the page is told of success even if the local
    // write failed; in that case only the event is left out.
    if (auto *v = view.get())
        v->onSubmitFinished(true);
}

QString CardSubmit::formatCardNo(const QString &text)
{
    // The cut counts spaces too: 20 digits in groups of four take 20 + 4 = 24 characters and just
    // fit. Dropping everything but ASCII digits comes afterwards, so "12a34 5" becomes "1234 5".
    const QString cut = text.left(24);
    QString digits;
    for (QChar c : cut)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    QStringList groups;
    for (int i = 0; i < digits.size(); i += 4)
        groups << digits.mid(i, 4);
    return groups.join(QLatin1Char(' '));
}

CardSubmit::CardSubmit(const std::optional<Card> &card, QWidget *parent) : BasePage(parent), m_card(card)
{
    setObjectName(QStringLiteral("cardSubmitPage"));
    m_presenter.setView(this);
    if (card)
        m_type = card->type.value_or(0);
    setFocusPolicy(Qt::ClickFocus);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    KLAppBar::Options bar;
    bar.title = S::card_manage_title();
    col->addWidget(new KLAppBar(bar, this));
    const base::CentredForm centred = base::buildCentredForm(this, QMargins(12, 12, 12, 12), false);
    centred.outer->setFocusPolicy(Qt::ClickFocus);
    QVBoxLayout *form = centred.form;
    col->addWidget(centred.scroll, 1);

    const Theme &t = AppTheme::current();
    ListTileWithLongTrailing::Options to;
    to.title = S::card_type();
    to.trailing = card_text::typeText(m_type);
    // The callbacks hold a guarded pointer and test it, so a late call after the page is gone does
    // nothing.
    QPointer<CardSubmit> self(this);
    to.onTap = [self] {
        if (self)
            self->_showTypeList();
    };
    m_typeRow = new ListTileWithLongTrailing(to);
    m_typeRow->setObjectName(QStringLiteral("cardTypeRow"));
    form->addWidget(m_typeRow);
    form->addSpacing(1);
    const int limits[4] = {20, 24, 20, 100};
    for (int i = 0; i < 4; ++i) {
        auto *box = new CardBox;
        box->setObjectName(QStringLiteral("cardFieldBox"));
        box->setCorners({});
        auto *bc = new QVBoxLayout(box);
        bc->setContentsMargins(16, 10, 16, 6);
        bc->setSpacing(2);
        m_labels[i] = new StyledLabel(QString(), roles::hint);
        QWidget *field = nullptr;
        if (i == kRemark) {
            m_remark = new KLTextArea;
            m_remark->setLineRange(1, 3);
            // The bound a one-line field has (pasted text beyond it is cut).
            m_remark->setInputFormatters(
                {[max = limits[kRemark]](const QString &, const QString &now) { return now.left(max); }});
            field = m_remark;
        } else {
            m_fields[i] = new QLineEdit;
            // The number field gets no tight limit of its own, because that would cut a pasted
            // number, separators included, before formatCardNo() sees it. The regrouping does the
            // bounding.
            m_fields[i]->setMaxLength(i == kNumber ? 32767 : limits[i]);
            field = m_fields[i];
        }
        // The underline is in the divider colour, which differs between the themes.
        const QString type = i == kRemark ? QStringLiteral("QPlainTextEdit") : QStringLiteral("QLineEdit");
        AppTheme::follow(field, [field, type](const Theme &t) {
            field->setStyleSheet(QStringLiteral("%1 { border: none; border-bottom: 1px solid %2; color: %3; "
                                                "background: transparent; padding: 4px 0; font-size: 15px; }")
                                     .arg(type, t.dividerColor.name(), t.secondary.name()));
        });
        field->setObjectName(QStringList{"cardName", "cardNumber", "cardOwner", "cardRemark"}[i]);
        m_errors[i] = new QLabel;
        m_errors[i]->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(t.errorColor.name()));
        m_errors[i]->hide();
        bc->addWidget(m_labels[i]);
        bc->addWidget(field);
        bc->addWidget(m_errors[i]);
        form->addWidget(box);
    }
    m_labels[kNumber]->setText(QStringLiteral("卡号"));
    m_labels[kOwner]->setText(QStringLiteral("持卡人（非必填）"));
    m_labels[kRemark]->setText(QStringLiteral("备注（非必填）"));
    m_fields[kNumber]->setInputMethodHints(Qt::ImhDigitsOnly);
    // Typing regroups the number; the caret keeps its place among the digits.
    QLineEdit *number = m_fields[kNumber];
    // textEdited fires for the user's edits but not for setText(), so the call below does not
    // re-enter this handler, and a number filled in by onStart() is not regrouped.
    connect(number, &QLineEdit::textEdited, this, [number](const QString &text) {
        // Must be read before setText(), which moves the caret to the end.
        const int digitsBefore = int(text.left(number->cursorPosition()).count(QRegularExpression(QStringLiteral("[0-9]"))));
        const QString formatted = formatCardNo(text);
        if (formatted == text)
            return;
        number->setText(formatted);
        int pos = 0, seen = 0;
        // Walks forward until as many digits are passed as stood before the caret. Typing 5 after
        // "1234" gives "12345" with 5 digits before the caret; in "1234 5" the walk ends at
        // position 6, behind the 5. If the cut removed digits, it stops at the end of the text.
        while (pos < formatted.size() && seen < digitsBefore) {
            if (formatted[pos].isDigit())
                ++seen;
            ++pos;
        }
        number->setCursorPosition(pos);
    });
    for (int i = 0; i < 3; ++i) {
        // Return moves from name to number to owner, and from there to the remark, which is not in
        // m_fields.
        QWidget *next = i + 1 < 3 ? static_cast<QWidget *>(m_fields[i + 1]) : m_remark;
        connect(m_fields[i], &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
    }
    form->addSpacing(24);
    ProcessButton::Options po;
    po.text = S::common_save();
    po.roundCorner = 8;
    po.onPressed = [self] {
        if (self)
            self->_onSave();
    };
    m_save = new ProcessButton(po);
    m_save->setObjectName(QStringLiteral("cardSaveButton"));
    form->addWidget(m_save);
    form->addSpacing(32);
    form->addStretch(1);
    // Comes last because it writes to the name label and field, which the loop above creates.
    applyTypeTexts();
}

void CardSubmit::onStart()
{
    // Without a card the form stays blank for a new entry.
    if (!m_card)
        return;
    QPointer<CardSubmit> self(this);
    const Card c = *m_card;
    // The fields are filled on a later turn of the event loop. The lambda carries its own copy of
    // the card.
    QTimer::singleShot(0, this, [self, c] {
        if (!self)
            return;
        // Shown as stored, without regrouping, until the user edits it.
        self->m_fields[kName]->setText(c.bank.value_or(QString()));
        self->m_fields[kNumber]->setText(c.cardno.value_or(QString()));
        self->m_fields[kOwner]->setText(c.owner.value_or(QString()));
        self->m_remark->setText(c.remark.value_or(QString()));
    });
}

void CardSubmit::applyTypeTexts()
{
    // 3 is the position of 证券账户 in card_text::typeTexts(); the two must change together.
    const bool securities = m_type == 3;
    m_labels[kName]->setText(securities ? QStringLiteral("证券公司") : QStringLiteral("银行名称"));
    m_fields[kName]->setPlaceholderText(securities ? QStringLiteral("输入证券公司名称（比如 招商证券 ）")
                                                   : QStringLiteral("输入银行名称（比如 招商银行 ）"));
}

// Swaps the type row for a new one with the new text. The replacement takes the old row's index so
// it stays at the same place in the form, and m_typeRow must end up pointing at it, as the next
// change looks up its position through that pointer.
void CardSubmit::setType(qint64 type)
{
    m_type = type;
    applyTypeTexts();
    // The type row's trailing text follows.
    auto *layout = m_typeRow->parentWidget()->layout();
    const int at = layout->indexOf(m_typeRow);
    ListTileWithLongTrailing::Options to;
    to.title = S::card_type();
    to.trailing = card_text::typeText(m_type);
    QPointer<CardSubmit> self(this);
    to.onTap = [self] {
        if (self)
            self->_showTypeList();
    };
    auto *row = new ListTileWithLongTrailing(to);
    row->setObjectName(QStringLiteral("cardTypeRow"));
    static_cast<QVBoxLayout *>(layout)->insertWidget(at, row);
    // deleteLater() runs only when control returns to the event loop; hiding the old row keeps
    // both from showing until then.
    m_typeRow->hide();
    m_typeRow->deleteLater();
    m_typeRow = row;
}

void CardSubmit::_showTypeList()
{
    setFocus();
    QPointer<CardSubmit> self(this);
    // The callback has to close the sheet, whose pointer exists only after construction. It
    // therefore captures this shared holder, which is filled in afterwards and reads null once the
    // sheet is destroyed.
    auto sheetRef = std::make_shared<QPointer<QWidget>>();
    auto *sheet = new SimpleOptionListSheet(card_text::typeTexts(), QStringLiteral("卡片类型"),
                                            [self, sheetRef](int index, const QString &) {
                                                if (*sheetRef)
                                                    closeOverlayOf(*sheetRef);
                                                if (self)
                                                    self->setType(index);
                                            });
    *sheetRef = sheet;
    base::showSheet(this, sheet);
}

// Gives four entries in field order, empty where no error shows. isVisible() is also false while a
// parent is hidden, so messages are reported only when the page itself is on screen.
QStringList CardSubmit::errors() const
{
    QStringList out;
    for (QLabel *l : m_errors)
        out << (l->isVisible() ? l->text() : QString());
    return out;
}

// Checks all four fields before returning, so every message is brought up to date at once and
// those of corrected fields disappear. Lengths are measured on trimmed text.
bool CardSubmit::validate()
{
    const auto trimmed = [this](int i) { return (i == kRemark ? m_remark->text() : m_fields[i]->text()).trimmed(); };
    QString msg[4];
    if (trimmed(kName).isEmpty())
        msg[kName] = QStringLiteral("名称不能为空");
    else if (trimmed(kName).size() > 20)
        msg[kName] = QStringLiteral("名称不能超过20个字符");
    if (trimmed(kNumber).isEmpty())
        msg[kNumber] = QStringLiteral("卡号不能为空");
    else if (trimmed(kNumber).size() > 30)
        msg[kNumber] = QStringLiteral("卡号不能超过30个字符");
    if (trimmed(kOwner).size() > 20)
        msg[kOwner] = QStringLiteral("持卡人不能超过20个字符");
    if (trimmed(kRemark).size() > 100)
        msg[kRemark] = QStringLiteral("备注不能超过100个字符");
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        m_errors[i]->setText(msg[i]);
        m_errors[i]->setVisible(!msg[i].isEmpty());
        if (!msg[i].isEmpty()) {
            ok = false;
            if (i == kRemark)
                m_remark->setFocus();
            else
                m_fields[i]->setFocus();
        }
    }
    return ok;
}

void CardSubmit::_onSave()
{
    if (m_submitting)
        return;
    if (!validate())
        return;
    Card card;
    if (m_card) {
        // Starting from the given card keeps what the form does not show, such as id, createtime
        // and sort. A new card has no id, which makes send() insert it.
        card = *m_card;
    } else {
        card.sort = 0;
    }
    card.bank = m_fields[kName]->text().trimmed();
    // The grouping is for display only: "1234 5678" is submitted as "12345678".
    card.cardno = m_fields[kNumber]->text().trimmed().remove(QLatin1Char(' '));
    card.owner = m_fields[kOwner]->text().trimmed();
    card.remark = m_remark->text().trimmed();
    card.type = m_type;
    // Both must be set before the submit starts. With no user, send() reports failure without
    // waiting, and setting them afterwards would leave the button loading and later saves blocked.
    m_submitting = true;
    m_save->setLoading(true);
    async::startDetached(m_presenter.startSubmit(card), "card submit");
}

// On success the flag stays raised, so another press while the page closes submits nothing. On
// failure the entries remain and the user can save again.
void CardSubmit::onSubmitFinished(bool ok)
{
    if (ok) {
        base::popPage(this);
        return;
    }
    m_submitting = false;
    m_save->setLoading(false);
}
