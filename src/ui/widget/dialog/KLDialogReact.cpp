/*
 * Builds the modal boxes of the program: alerts, a text prompt, a spinner, a code check and option
 * lists. The show functions build a body widget and pass it to present, which wraps it in an
 * Overlay and hands that to the window of the context; the code check gets there by way of the
 * text prompt. Buttons hold no overlay pointer: they close through closeOverlayOf, given the body
 * or a widget inside it. The alert and cancel buttons close first and then run their callback,
 * while the text prompt can be told to stay open so that its callback decides. Body heights come
 * from the layout at a given width, because the labels wrap.
 */
#include "ui/widget/dialog/KLDialogReact.h"

#include "ui/base/HomeWindow.h"
#include "texts/S.h"
#include "ui/base/Overlay.h"
#include "ui/common/StyledLabel.h"
#include "core/UiSeams.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/ActivityIndicator.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/dialog/KLTextArea.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace {
// Height a layout needs at a width, also when none of its items wraps.
int layoutHeight(QLayout *l, int w)
{
    // A layout in which nothing wraps has no height for a width, so its plain size hint is used
    // there.
    return l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->totalSizeHint().height();
}

QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(a);
    return c;
}

// Shows content in a dialog overlay on the window of context.
Overlay *present(QWidget *context, QWidget *content, Overlay::Kind kind, bool barrierDismissible)
{
    // The window is looked up from context, which therefore has to be a widget inside the window
    // meant to show the dialog.
    HomeWindow *w = HomeWindow::of(context);
    auto *o = new Overlay(kind, content);
    o->setBarrierDismissible(barrierDismissible);
    if (w)
        w->showOverlay(o, context);
    else
        o->deleteLater();
    // Callers get a non-null pointer even when no window was found. In that case the overlay is
    // already queued for deletion and lives only until the event loop runs again.
    return o;
}
} // namespace

KLDialogReact::KLDialogReact(const Options &o, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    const QMargins pad = o.contentPadding.value_or(QMargins(24, 20, 24, 20));
    outer->setContentsMargins(pad);
    outer->setSpacing(0);
    // With a caller's content the callbacks are not connected to anything and the minimum width of
    // 280 does not apply; only the padding is still used.
    if (o.content) {
        outer->addWidget(o.content);
        m_naturalWidth = o.content->sizeHint().width() + pad.left() + pad.right();
        return;
    }
    auto *title = new StyledLabel(o.title.value_or(S::common_tips()),
                                  [](const Theme &t) { return t.bodyMedium.withSize(16).withWeight(700); }, this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    outer->addWidget(title);
    outer->addSpacing(12);
    // Measured as one unwrapped line, so the box becomes as wide as its longest text wants, up to
    // the limit in sizeHint.
    int textW = QFontMetrics(title->font()).horizontalAdvance(title->text());
    // A widget wins over a text: when both are given, the text is not shown.
    if (o.messageWidget) {
        outer->addWidget(o.messageWidget);
        textW = qMax(textW, o.messageWidget->sizeHint().width());
    } else if (o.message) {
        auto *msg = new StyledLabel(*o.message, roles::bodyMedium, this);
        msg->setObjectName(QStringLiteral("dialogMessage"));
        msg->setAlignment(Qt::AlignCenter);
        msg->setWordWrap(true);
        msg->setTextInteractionFlags(Qt::TextSelectableByMouse);
        outer->addWidget(msg);
        textW = qMax(textW, QFontMetrics(msg->font()).horizontalAdvance(*o.message));
    }
    outer->addSpacing(24);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    if (o.withCancel) {
        auto *cancel = buildCancelButton(this, o.cancelText.value_or(S::common_cancel()), o.cancelCallback);
        cancel->setObjectName(QStringLiteral("dialogCancel"));
        row->addWidget(cancel, 1);
    }
    const Theme &t = AppTheme::current();
    auto *confirm = buildActionButton(o.confirmText.value_or(S::common_confirm()),
                                      o.themeColor.isValid() ? o.themeColor : t.secondary, QColor(Qt::white));
    confirm->setObjectName(QStringLiteral("dialogConfirm"));
    // The callback is copied into the lambda because o is only a reference and may be gone by the
    // time of the click.
    connect(confirm, &KitButton::activated, this, [this, cb = o.confirmCallback] {
        // close first, then act
        closeOverlayOf(this);
        if (cb)
            cb();
    });
    row->addWidget(confirm, 1);
    // The buttons were made without a parent; adding the row to the box's layout gives them one.
    outer->addLayout(row);
    // A text 100 wide needs 148 with the default padding and is raised to 280. One 500 wide gives
    // 548, which sizeHint then limits.
    m_naturalWidth = qMax(280, textW + pad.left() + pad.right());
}

QSize KLDialogReact::sizeHint() const
{
    // The height is asked for at the limited width, not the natural one. A natural width of 548
    // becomes 440, which leaves 392 for the text, and the lines it then wraps into are counted.
    return {qMin(m_naturalWidth, 440), heightForWidth(qMin(m_naturalWidth, 440))};
}

int KLDialogReact::heightForWidth(int w) const { return layoutHeight(layout(), w); }

// Returned without a parent: the caller must put the button into a layout or own it.
KitButton *KLDialogReact::buildActionButton(const QString &text, const QColor &fill, const QColor &textColor)
{
    auto *b = new KitButton(text, KitButton::Kind::Filled);
    b->setFill(fill);
    b->setTextColor(textColor);
    b->setRadius(8);
    b->setPaddings(16, 8);
    b->setMinHeight(38);
    return b;
}

KitButton *KLDialogReact::buildCancelButton(QWidget *dialogContent, const QString &text, std::function<void()> onTap)
{
    const Theme &t = AppTheme::current();
    // An empty text counts as not given and falls back to the standard label, since the
    // parameter's default is an empty string.
    auto *b = buildActionButton(text.isEmpty() ? S::common_cancel() : text, withAlpha(t.hintColor, 0.1), t.hintColor);
    QPointer<QWidget> content(dialogContent);
    // The button is the context, so the connection ends with it. If the content is already gone
    // there is nothing to close, but onTap still runs.
    QObject::connect(b, &KitButton::activated, b, [content, onTap] {
        if (content)
            closeOverlayOf(content);
        if (onTap)
            onTap();
    });
    return b;
}

namespace platform_utils {
Overlay *showDialogReact(QWidget *context, const std::optional<QString> &title, const std::optional<QString> &message,
                         const DialogReactArgs &args)
{
    KLDialogReact::Options o;
    o.title = title;
    o.message = message;
    o.messageWidget = args.messageWidget;
    o.confirmText = args.confirmText;
    o.cancelText = QStringLiteral("取消");
    o.themeColor = args.themeColor;
    o.confirmCallback = args.confirmCallback;
    o.cancelCallback = args.cancelCallback;
    o.withCancel = args.withCancel;
    auto *box = new KLDialogReact(o);
    Overlay *overlay = present(context, box, Overlay::Kind::Dialog, args.barrierDismissible);
    // Found by the object name that the constructor gives the button, so the two names must stay
    // the same.
    if (auto *confirm = box->findChild<KitButton *>(QStringLiteral("dialogConfirm")))
        confirm->setFocus(); // Enter confirms
    return overlay;
}
} // namespace platform_utils

namespace kelora_dialog {
namespace {
// The outer column of the text prompt. It supplies the margins and the optional title;
// showTextFieldAlertDialog appends the message, field and buttons to its layout.
class TextFieldBody : public QWidget {
public:
    TextFieldBody(const std::optional<QString> &title, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(24, 20, 24, 20);
        col->setSpacing(0);
        // Without a title the gap below it is left out too, so the column starts directly with
        // what is added next.
        if (title) {
            auto *t = new StyledLabel(*title, [](const Theme &th) { return th.bodyMedium.withSize(18).withWeight(600); }, this);
            t->setObjectName(QStringLiteral("dialogTitle"));
            col->addWidget(t);
            col->addSpacing(16);
        }
    }
    // The width is a fixed 360 whatever the text, and only the height follows the content. This is
    // what lets the box grow as lines are typed.
    QSize sizeHint() const override { return {360, layoutHeight(layout(), 360)}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return layoutHeight(layout(), w); }
};

// The underline under the dialog's field.
class FieldFrame : public QWidget {
public:
    explicit FieldFrame(KLTextArea *field, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_field(field)
    {
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 6, 0, 8);
        // Adding the field here makes this frame its parent. A field passed in by the caller thus
        // belongs to the dialog and goes away with it.
        l->addWidget(field);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const Theme &t = AppTheme::current();
        const bool focus = m_field && m_field->hasFocus();
        // The line sits on the bottom edge, inside the margin of 8 that the layout keeps free. In
        // a frame 40 high it covers 38 to 40 with focus and 39 to 40 without, so the field does
        // not move when focus changes.
        p.fillRect(QRectF(0, height() - (focus ? 2 : 1), width(), focus ? 2 : 1), focus ? t.secondary : t.dividerColor);
    }

private:
    QPointer<KLTextArea> m_field;
};
} // namespace

Overlay *showTextFieldAlertDialog(QWidget *context, const std::optional<QString> &title, const std::optional<QString> &text,
                                  const QString &hint, std::function<void(const QString &)> onConfirm, const TextFieldArgs &args)
{
    const Theme &t = AppTheme::current();
    auto *body = new TextFieldBody(title);
    // The cast relies on TextFieldBody installing a QVBoxLayout in its constructor; change both
    // together.
    auto *col = static_cast<QVBoxLayout *>(body->layout());
    if (args.message) {
        auto *msg = new StyledLabel(*args.message, roles::bodyMedium, body);
        msg->setObjectName(QStringLiteral("dialogMessage"));
        msg->setWordWrap(true);
        msg->setTextInteractionFlags(Qt::TextSelectableByMouse);
        col->addWidget(msg);
        col->addSpacing(8);
    }
    KLTextArea *field = args.textField ? args.textField : new KLTextArea;
    field->setObjectName(QStringLiteral("dialogField"));
    // Font, line range, initial text and hint are set only on a field built here. A caller's field
    // keeps its own, and text and hint are then ignored.
    if (!args.textField) {
        QFont f = field->font();
        f.setPixelSize(16);
        if (FontConfigs::getFontWeightForSpan() > 0)
            f.setWeight(QFont::Bold);
        field->setFont(f);
        field->setLineRange(1, 6);
        field->setText(text.value_or(QString()));
        field->setPlaceholderText(hint);
    }
    // From here on the settings apply to either field, the caller's included.
    if (!args.inputFormatters.isEmpty())
        field->setInputFormatters(args.inputFormatters);
    if (args.validator)
        field->setValidator(args.validator);
    if (args.numberKeyboard)
        field->setDigitsOnly();
    auto *frame = new FieldFrame(field, body);
    col->addWidget(frame);
    col->addSpacing(24);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *cancel = KLDialogReact::buildCancelButton(body, S::common_cancel());
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    // One colour serves twice: at 20 % as the button's fill and in full as its label.
    const QColor cc = args.confirmColor.isValid() ? args.confirmColor : t.secondary;
    auto *confirm = KLDialogReact::buildActionButton(S::common_confirm(), withAlpha(cc, 0.2), cc);
    confirm->setObjectName(QStringLiteral("dialogConfirm"));
    row->addWidget(cancel, 1);
    row->addWidget(confirm, 1);
    col->addLayout(row);

    QPointer<KLTextArea> fieldGuard(field);
    QPointer<QWidget> bodyGuard(body);
    // Shared by the button and the field's submitted signal. The text is read before closing,
    // because the field is part of the box being closed. With keep set the box stays open, and
    // onConfirm has to close it.
    auto doConfirm = [bodyGuard, fieldGuard, onConfirm, keep = args.keepDialogIfConfirm] {
        if (!bodyGuard || !fieldGuard)
            return;
        const QString value = fieldGuard->text();
        if (!keep)
            closeOverlayOf(bodyGuard);
        if (onConfirm)
            onConfirm(value);
    };
    // Both connections use body as context, so neither can fire once the box has been destroyed.
    QObject::connect(confirm, &KitButton::activated, body, doConfirm);
    QObject::connect(field, &KLTextArea::submitted, body, doConfirm);
    Overlay *o = present(context, body, Overlay::Kind::Dialog, true);
    // The box grows (and shrinks) with the field's lines.
    QPointer<Overlay> overlayGuard(o);
    QObject::connect(field, &QPlainTextEdit::textChanged, frame, qOverload<>(&QWidget::update));
    QObject::connect(field, &KLTextArea::preferredHeightChanged, body, [overlayGuard, frame, body] {
        // Size hints are cached per layout level: drop them up to the box, then place it again.
        frame->layout()->invalidate();
        frame->updateGeometry();
        body->layout()->invalidate();
        // A box on its way out is not placed again, even if its field still reports a new height.
        if (overlayGuard && !overlayGuard->isClosing())
            overlayGuard->relayout();
    });
    field->setFocus();
    return o;
}

namespace {
// The card with the spinner. It paints its own background and shadow, both of which must fit
// inside the widget's bounds.
class LoadingCard : public QWidget {
public:
    explicit LoadingCard(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        auto *l = new QVBoxLayout(this);
        l->setAlignment(Qt::AlignCenter);
        l->addWidget(new ActivityIndicator(28, this), 0, Qt::AlignCenter);
    }
    // With the insets used in paintEvent this leaves a visible card of 100 by 100.
    QSize sizeHint() const override { return {112, 112}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The layer has no barrier: a soft shadow and a hairline keep the card apart from a
        // page of the same colour.
        p.setPen(Qt::NoPen);
        // The uneven insets make room for the shadow, which is shifted down by 2. Its widest pass
        // reaches 4 beyond the sides, 2 above and 6 below, so 2 px stay free on every edge.
        const QRectF card = QRectF(rect()).adjusted(6, 4, -6, -8);
        // The four translucent passes overlap, so the shadow is darkest near the card and fades
        // outwards. The card is painted last and covers the middle.
        for (int i = 1; i <= 4; ++i) {
            p.setBrush(QColor(0, 0, 0, t.dark ? 40 : 12));
            p.drawRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), 8 + i, 8 + i);
        }
        p.setBrush(t.cardColor);
        p.setPen(QPen(t.dividerColor, 1));
        p.drawRoundedRect(card, 8, 8);
    }
};
} // namespace

Overlay *showLoadingDialog(QWidget *context, bool dismissible, std::function<void()> onDismiss)
{
    Overlay *o = present(context, new LoadingCard, Overlay::Kind::Loading, dismissible);
    // For a box that cannot be dismissed, onDismiss is dropped and never called.
    if (dismissible && onDismiss) {
        // The flag sits on the heap because the lambda captures by copy and cannot change its own
        // captures; the pointer lets later taps see the change.
        bool *ran = new bool(false);
        // onDismiss runs at most once, however many taps arrive. The flag is set before the call,
        // so a tap handled while onDismiss is still running is ignored too.
        QObject::connect(o, &Overlay::barrierTapped, o, [ran, onDismiss] {
            if (*ran)
                return;
            *ran = true;
            onDismiss();
        });
        // Ties the flag's lifetime to the overlay, the only object whose taps read it.
        QObject::connect(o, &QObject::destroyed, [ran] { delete ran; });
    }
    return o;
}
} // namespace kelora_dialog

namespace base {
namespace {
std::function<int()> g_codeSource;
} // namespace

// Passing an empty function brings back the system generator. The setting is global and stays
// until it is changed again.
void setConfirmCodeSourceForTest(std::function<int()> source) { g_codeSource = std::move(source); }

Overlay *showConfirmCodeDialog(QWidget *context, std::function<void()> callback)
{
    // The system generator: the code guards destructive actions and must not be predictable.
    const int number = g_codeSource ? g_codeSource() : int(QRandomGenerator::system()->bounded(1000, 10000));
    // The upper bound is excluded, so the generator gives 1000 to 9999: four digits with no
    // leading zero. A code source that has been set is not checked for this range.
    const QString code = QString::number(number);
    // Built here rather than by the prompt, so that the confirm callback can clear it after a
    // wrong entry.
    auto *field = new KLTextArea;
    QFont f = field->font();
    f.setPixelSize(16);
    field->setFont(f);
    field->setLineRange(1, 6);
    kelora_dialog::TextFieldArgs args;
    args.message = S::clear_book_confirm_msg() + code;
    args.numberKeyboard = true;
    args.confirmColor = AppTheme::current().errorColor;
    // Without this the prompt would close before the code is compared, and a wrong entry would
    // leave nothing to try again in.
    args.keepDialogIfConfirm = true;
    args.textField = field;
    QPointer<KLTextArea> guard(field);
    // The empty text and hint have no effect, since the field is supplied through args.
    return kelora_dialog::showTextFieldAlertDialog(
        context, S::common_tips(), QString(), QString(),
        [guard, code, callback](const QString &typed) {
            if (!guard)
                return;
            // Compared as text, not as a number: for the code 1234 the entry 01234 is refused.
            if (typed == code) {
                // The field stands in for the dialog here, as closeOverlayOf is given a widget
                // inside the box. The box is closed before the callback, which may open something
                // of its own.
                closeOverlayOf(guard);
                if (callback)
                    callback();
            } else {
                seams::showToast(S::error_confirm_code_wrong());
                // The code stays the same after a wrong entry, and the number of tries is not
                // limited.
                guard->clear();
            }
        },
        args);
}
} // namespace base

KLSimpleDialogTitle::KLSimpleDialogTitle(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(12, 16, 12, 16);
    auto *label = new StyledLabel(text, [](const Theme &t) { return t.bodyMedium.withWeight(700); }, this);
    label->setAlignment(Qt::AlignCenter);
    l->addWidget(label);
}

void KLSimpleDialogTitle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The dividing line is painted inside the row's own bottom margin, so rows can be stacked with
    // no spacing between them.
    p.fillRect(QRectF(0, height() - 1, width(), 1), AppTheme::current().dividerColor);
}

KLSimpleDialogOption::KLSimpleDialogOption(const QString &text, std::function<void()> onPressed, const QColor &color,
                                           QWidget *parent)
    : QWidget(parent)
    , m_onPressed(std::move(onPressed))
{
    setCursor(Qt::PointingHandCursor);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(12, 12, 12, 12);
    // An invalid colour means none was given. The default is read from the theme passed to the
    // lambda, not fixed when the row is built.
    auto *label = new StyledLabel(text, [color](const Theme &t) {
        return t.bodyMedium.withColor(color.isValid() ? color : t.secondary);
    }, this);
    label->setAlignment(Qt::AlignCenter);
    l->addWidget(label);
}

void KLSimpleDialogOption::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRectF(0, height() - 1, width(), 1), AppTheme::current().dividerColor);
}

void KLSimpleDialogOption::mouseReleaseEvent(QMouseEvent *e)
{
    // Acts on release and only while the pointer is still over the row, so a press can be taken
    // back by dragging off it. The mouse button is not checked.
    if (rect().contains(e->position().toPoint()) && m_onPressed)
        m_onPressed();
}

namespace base {
Overlay *showSimpleOptionDialog(QWidget *context, const QString &title, const QList<QPair<QString, std::function<void()>>> &options)
{
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new KLSimpleDialogTitle(title, body));
    // Rows appear in list order. An empty list still gives a usable dialog with the title and the
    // cancel row.
    for (const auto &opt : options)
        col->addWidget(new KLSimpleDialogOption(opt.first, opt.second, QColor(), body));
    QPointer<QWidget> guard(body);
    // Unlike the options, this row closes the dialog itself. Its lambda holds a guarded pointer,
    // because the row is a child of the very body it closes.
    col->addWidget(new KLSimpleDialogOption(S::common_cancel(), [guard] {
        if (guard)
            closeOverlayOf(guard);
    }, AppTheme::current().bodySmall.color, body));
    // Keeps short titles and options from making a very narrow box; it is the same minimum as the
    // alert's.
    body->setMinimumWidth(280);
    return present(context, body, Overlay::Kind::Dialog, true);
}
} // namespace base
