/*
 * Shows short messages as rounded labels stacked in the middle of a widget that covers its
 * siblings. showToast adds a label as a direct child, fades it in and starts a timer that later
 * fades it out and removes it. No separate list is kept: the layer's direct QLabel children are
 * the stack, so another QLabel put straight into the layer would be laid out as a toast. placeAll
 * computes the stack anew after an arrival, a removal or a resize.
 */
#include "ui/widget/ToastLayer.h"

#include "ui/theme/AppTheme.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

namespace {
class ToastBubble : public QLabel {
public:
    ToastBubble(const QString &text, bool isError, QWidget *parent)
        : QLabel(text, parent)
        , m_error(isError)
    {
        // Toasts often carry a server's message: never read it as HTML.
        setTextFormat(Qt::PlainText);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        QFont f = font();
        f.setPixelSize(15);
        f.setWeight(QFont::Normal);
        setFont(f);
        setContentsMargins(ToastLayer::kPadH, ToastLayer::kPadV, ToastLayer::kPadH, ToastLayer::kPadV);
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        setPalette(pal);
        setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor bg(0, 0, 0, 222);
        if (m_error)
            bg = QColor(0xF4, 0x43, 0x36); // the error toast's own red, in either theme
        p.setBrush(bg);
        // On a black page the toast still needs an edge.
        if (AppTheme::isDark())
            p.setPen(QPen(QColor(255, 255, 255, 40), 1));
        // The half-pixel inset keeps the 1 px outline wholly inside the widget, where it would
        // otherwise be cut in half.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        // Ended by hand because QLabel opens its own painter on this widget to draw the text over
        // the bubble.
        p.end();
        QLabel::paintEvent(e);
    }

private:
    bool m_error;
};
} // namespace

ToastLayer::ToastLayer(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("toastLayer"));
}

void ToastLayer::showToast(const QString &text, bool isError)
{
    auto *bubble = new ToastBubble(text, isError, this);
    auto *effect = new QGraphicsOpacityEffect(bubble);
    effect->setOpacity(0.0);
    bubble->setGraphicsEffect(effect);
    // Placed while still hidden and at opacity 0, so the bubble never shows at a wrong spot.
    placeAll();
    bubble->show();
    raise();

    auto *fadeIn = new QPropertyAnimation(effect, "opacity", bubble);
    fadeIn->setDuration(kFadeMs);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);

    QPointer<ToastBubble> guard(bubble);
    // The bubble is the timer's context, so the call is dropped if the bubble is destroyed first.
    QTimer::singleShot(kShowMs, bubble, [this, guard, effect] {
        if (!guard)
            return;
        auto *fadeOut = new QPropertyAnimation(effect, "opacity", guard);
        fadeOut->setDuration(kFadeMs);
        fadeOut->setStartValue(effect->opacity());
        fadeOut->setEndValue(0.0);
        connect(fadeOut, &QPropertyAnimation::finished, this, [this, guard] {
            if (guard) {
                // deleteLater acts only later; unparenting takes the bubble out of findChildren at
                // once, so the placeAll below closes the gap.
                guard->setParent(nullptr);
                guard->deleteLater();
            }
            placeAll();
        });
        fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

QStringList ToastLayer::visibleTexts() const
{
    QStringList out;
    for (auto *b : findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        out << b->text();
    return out;
}

void ToastLayer::resizeEvent(QResizeEvent *) { placeAll(); }

void ToastLayer::placeAll()
{
    const auto bubbles = findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    // A layer 400 wide allows 320; longer text wraps and grows taller instead. The floor of 120
    // applies to layers narrower than 150.
    const int maxW = qMax(120, int(width() * 0.8));
    int total = 0;
    QList<QSize> sizes;
    for (QLabel *b : bubbles) {
        QSize s = b->sizeHint();
        if (s.width() > maxW)
            s = QSize(maxW, b->heightForWidth(maxW));
        sizes << s;
        total += s.height();
    }
    total += qMax(0, int(bubbles.size()) - 1) * 8;
    // Two toasts of 30 in a height of 600 make 68 with the gap, so they start at 266 and 304.
    int y = (height() - total) / 2;
    for (int i = 0; i < bubbles.size(); ++i) {
        bubbles[i]->setGeometry((width() - sizes[i].width()) / 2, y, sizes[i].width(), sizes[i].height());
        y += sizes[i].height() + 8;
    }
}
