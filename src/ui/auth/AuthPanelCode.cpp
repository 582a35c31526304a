/*
 * Builds and runs the keypad on which a four-digit PIN is typed. Screen keys and the physical
 * keyboard meet in onTapNumber and onDelete, which change m_typed and let redraw bring the title
 * and the places in line. The fourth digit starts checkTyped, a detached coroutine that either
 * hands true to m_onResult or empties the entry and sets m_error. With biometrics on, checkBio
 * passes on the same callback, started by the first show or by the left key. The pad can be
 * destroyed while a check waits, so the coroutine tests a QPointer before it touches a member
 * again.
 */
#include "ui/auth/AuthPanelCode.h"

#include "core/async/Detach.h"
#include "core/auth/LocalAuth.h"
#include "core/vibrate/vibrate.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/auth/AuthPanelBio.h"
#include "ui/auth/LocalAuthErrorSheet.h"
#include "ui/auth/PinPlaces.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/ActivityIndicator.h"
#include "ui/widget/KitButton.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// None marks a key that shows its text; RoundKey tests for it before it calls paintGlyph.
enum class Glyph { None, Face, Delete, Help, Shield };

// Draws g scaled to r, as strokes in c. The brush is cleared first because RoundKey may have set
// its press colour, which would otherwise fill the closed shapes. Pen, brush and, for Help, the
// font stay changed on p, so a caller that goes on drawing must set its own.
void paintGlyph(QPainter &p, const QRectF &r, Glyph g, const QColor &c)
{
    QPen pen(c, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (g) {
    case Glyph::Face: {
        // Each bracket arm is a quarter of the width: 6 px in the 24 px box of a key.
        const qreal k = r.width() * 0.25;
        // Four corner brackets, two eyes and a smile.
        p.drawLine(r.topLeft() + QPointF(0, k), r.topLeft());
        p.drawLine(r.topLeft(), r.topLeft() + QPointF(k, 0));
        p.drawLine(r.topRight() - QPointF(k, 0), r.topRight());
        p.drawLine(r.topRight(), r.topRight() + QPointF(0, k));
        p.drawLine(r.bottomLeft() - QPointF(0, k), r.bottomLeft());
        p.drawLine(r.bottomLeft(), r.bottomLeft() + QPointF(k, 0));
        p.drawLine(r.bottomRight() - QPointF(k, 0), r.bottomRight());
        p.drawLine(r.bottomRight(), r.bottomRight() - QPointF(0, k));
        p.drawLine(QPointF(r.left() + r.width() * 0.35, r.top() + r.height() * 0.35),
                   QPointF(r.left() + r.width() * 0.35, r.top() + r.height() * 0.45));
        p.drawLine(QPointF(r.left() + r.width() * 0.65, r.top() + r.height() * 0.35),
                   QPointF(r.left() + r.width() * 0.65, r.top() + r.height() * 0.45));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // From 200 degrees over 140 the arc runs through 270, the bottom of the ellipse, which
        // makes the smile.
        p.drawArc(QRectF(r.left() + r.width() * 0.33, r.top() + r.height() * 0.45, r.width() * 0.34, r.height() * 0.25),
                  200 * 16, 140 * 16);
        break;
    }
    case Glyph::Delete: {
        QPainterPath path;
        // The outline starts at the tip on the left, at mid-height; the body lies between 20 % and
        // 80 % of the height.
        path.moveTo(r.left(), r.center().y());
        path.lineTo(r.left() + r.width() * 0.3, r.top() + r.height() * 0.2);
        path.lineTo(r.right(), r.top() + r.height() * 0.2);
        path.lineTo(r.right(), r.bottom() - r.height() * 0.2);
        path.lineTo(r.left() + r.width() * 0.3, r.bottom() - r.height() * 0.2);
        path.closeSubpath();
        p.drawPath(path);
        // The cross sits at 64 % of the width, about the middle of the body, which runs from 30 %
        // to 100 %.
        const QPointF c0(r.left() + r.width() * 0.64, r.center().y());
        const qreal d = r.width() * 0.14;
        p.drawLine(c0 + QPointF(-d, -d), c0 + QPointF(d, d));
        p.drawLine(c0 + QPointF(-d, d), c0 + QPointF(d, -d));
        break;
    }
    case Glyph::Help: {
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
        QFont f = p.font();
        f.setPixelSize(int(r.height() * 0.6));
        f.setBold(true);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case Glyph::Shield: {
        QPainterPath path;
        path.moveTo(r.center().x(), r.top());
        path.lineTo(r.right(), r.top() + r.height() * 0.18);
        path.cubicTo(r.right(), r.top() + r.height() * 0.6, r.center().x() + r.width() * 0.2, r.bottom() - r.height() * 0.08,
                     r.center().x(), r.bottom());
        path.cubicTo(r.center().x() - r.width() * 0.2, r.bottom() - r.height() * 0.08, r.left(), r.top() + r.height() * 0.6,
                     r.left(), r.top() + r.height() * 0.18);
        path.closeSubpath();
        // The body gets a 15 % tint of the stroke colour; the brush is cleared again below so that
        // the lock stays an outline.
        QColor fill = c;
        fill.setAlphaF(0.15);
        p.setBrush(fill);
        p.drawPath(path);
        p.setBrush(Qt::NoBrush);
        const QRectF lock(r.center().x() - r.width() * 0.16, r.center().y() - r.height() * 0.02, r.width() * 0.32,
                          r.height() * 0.26);
        p.drawRoundedRect(lock, 2, 2);
        // The shackle is the upper half of an ellipse, 0 to 180 degrees, that begins above the
        // lock body and is narrower than it.
        p.drawArc(QRectF(lock.left() + lock.width() * 0.18, lock.top() - lock.height() * 0.6, lock.width() * 0.64,
                         lock.height() * 1.1),
                  0, 180 * 16);
        break;
    }
    case Glyph::None:
        break;
    }
}

// One round key: a 1.5 px ring in the hint colour at 20 %, a digit or a glyph.
class RoundKey : public QAbstractButton {
public:
    RoundKey(const QString &digit, Glyph glyph, QWidget *parent)
        : QAbstractButton(parent)
        , m_glyph(glyph)
    {
        setText(digit);
        setFixedSize(68, 68);
        setCursor(Qt::PointingHandCursor);
        // Keys never take the focus, so it stays on the pad, whose keyPressEvent reads the
        // physical keyboard.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &t = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor ring = t.hintColor;
        ring.setAlphaF(0.2);
        // A new painter has no brush, so a key that is not held down gets the ring alone.
        if (isDown()) {
            QColor press = t.hintColor;
            press.setAlphaF(0.15);
            p.setBrush(press);
        }
        p.setPen(QPen(ring, 1.5));
        // Inset by 1 px so that the 1.5 px stroke, half of which falls outside the path, is not
        // cut off at the widget's edge.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        if (m_glyph != Glyph::None) {
            // A 24 px box centred in the 68 px key: 22 + 24 + 22.
            paintGlyph(p, QRectF(22, 22, 24, 24), m_glyph, t.textMain);
            return;
        }
        p.setPen(t.textMain);
        p.setFont(pixelFont(24, 500));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    Glyph m_glyph;
};

// The shield above the title. The colour is read from the theme at each paint, so a repaint is
// enough after a theme change.
class ShieldPicture : public QWidget {
public:
    explicit ShieldPicture(QWidget *parent) : QWidget(parent) { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintGlyph(p, QRectF(6, 2, 44, 52), Glyph::Shield, AppTheme::current().secondary);
    }
};
} // namespace

// Builds the column from top to bottom: shield, title, places, spinner row, keys, the optional
// link and the bottom gap. The children that redraw uses must exist before the call at the end.
AuthPanelCode::AuthPanelCode(bool withBio, std::function<void(bool)> onResult, QWidget *parent)
    : QWidget(parent)
    , m_withBio(withBio)
    , m_onResult(std::move(onResult))
    , m_record(local_auth::getSecurityCode())
{
    // An earlier plain PIN is checked as it is; its digest record is made off this thread.
    if (local_auth::isPlainRecord(m_record))
        async::startDetached(local_auth::migrateSecurityCode(), "pin record");
    setObjectName(QStringLiteral("AuthPanelCode"));
    setFocusPolicy(Qt::StrongFocus);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addStretch(1);
    col->addWidget(new ShieldPicture(this), 0, Qt::AlignHCenter);
    col->addSpacing(50);
    m_title = new StyledLabel(QString(), titleRole(), this);
    m_title->setObjectName(QStringLiteral("lockTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    col->addWidget(m_title);
    col->addSpacing(24);
    PinPlaces::Style style;
    style.cell = 20;
    style.gap = 8;
    style.openDiameter = 18;
    style.openOpacity = 0.3;
    style.useHintForOpen = true;
    style.checkMark = true;
    m_places = new PinPlaces(style, this);
    col->addWidget(m_places, 0, Qt::AlignHCenter);
    // The spinner of a check under way, in a row of its own that is always there, so that
    // nothing moves when it shows.
    auto *checkRow = new QWidget(this);
    // 24 px hold the 16 px spinner and the 4 px margins above and below it.
    checkRow->setFixedHeight(24);
    auto *checkLayout = new QHBoxLayout(checkRow);
    checkLayout->setContentsMargins(0, 4, 0, 4);
    m_spinner = new ActivityIndicator(16, checkRow);
    m_spinner->setObjectName(QStringLiteral("lockChecking"));
    m_spinner->hide();
    checkLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    col->addWidget(checkRow);

    m_keys = new QGridLayout;
    for (int d = 1; d <= 9; ++d) {
        auto *key = new RoundKey(QString::number(d), Glyph::None, this);
        key->setObjectName(QStringLiteral("lockKey_%1").arg(d));
        // d is captured by value, since the loop variable is gone by the time a key is clicked.
        connect(key, &QAbstractButton::clicked, this, [this, d] { onTapNumber(d); });
        // Digits fill the grid row by row: 5 goes to row (5 - 1) / 3 = 1 and column (5 - 1) % 3 =
        // 1. The fourth row is filled separately below.
        m_keys->addWidget(key, (d - 1) / 3, (d - 1) % 3);
    }
    // The left key starts the biometric check when there is one, else it opens the error sheet.
    // With biometrics the sheet is reached through the link under the keys instead.
    auto *left = new RoundKey(QString(), withBio ? Glyph::Face : Glyph::Help, this);
    left->setObjectName(withBio ? QStringLiteral("lockBioKey") : QStringLiteral("lockHelpKey"));
    connect(left, &QAbstractButton::clicked, this, [this] {
        if (m_withBio)
            checkBio();
        else
            LocalAuthErrorSheet::show(this);
    });
    m_keys->addWidget(left, 3, 0);
    auto *zero = new RoundKey(QStringLiteral("0"), Glyph::None, this);
    zero->setObjectName(QStringLiteral("lockKey_0"));
    connect(zero, &QAbstractButton::clicked, this, [this] { onTapNumber(0); });
    m_keys->addWidget(zero, 3, 1);
    auto *del = new RoundKey(QString(), Glyph::Delete, this);
    del->setObjectName(QStringLiteral("lockDeleteKey"));
    connect(del, &QAbstractButton::clicked, this, [this] { onDelete(); });
    m_keys->addWidget(del, 3, 2);
    auto *keyRow = new QHBoxLayout;
    keyRow->addStretch(1);
    // m_keys was made without a parent; adding it here puts it into the layout tree, which then
    // owns it.
    keyRow->addLayout(m_keys);
    keyRow->addStretch(1);
    col->addLayout(keyRow);

    if (withBio) {
        auto *link = new KitButton(S::auth_failed(), KitButton::Kind::Text, this);
        link->setObjectName(QStringLiteral("authFailed"));
        QFont f = link->font();
        f.setUnderline(true);
        link->setFont(f);
        link->setTextPixelSize(14);
        connect(link, &KitButton::activated, this, [this] {
            vibrate::vibrate_click();
            LocalAuthErrorSheet::show(this);
        });
        col->addWidget(link, 0, Qt::AlignHCenter);
    }
    // Desktop systems keep 50 px under the keys.
    m_bottomGap = new QWidget(this);
    m_bottomGap->setFixedHeight(50);
    col->addWidget(m_bottomGap);
    redraw();
}

// The gap between the keys follows the form factor. Three 68 px keys and two gaps make the grid
// 268 px wide on a desktop, 252 px on a tablet and 236 px elsewhere.
void AuthPanelCode::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const int gap = Responsive::isDesktop(this) ? 32 : Responsive::isTablet(this) ? 24 : 16;
    m_keys->setHorizontalSpacing(gap);
    m_keys->setVerticalSpacing(gap);
}

// Takes the focus at every show, but starts the biometric check by itself only once. LocalAuthPage
// hides and shows itself to grab its backdrop, which sends this child further show events; without
// m_autoStarted each of them would start another check.
void AuthPanelCode::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    setFocus(Qt::OtherFocusReason);
    if (!m_withBio || m_autoStarted)
        return;
    m_autoStarted = true;
    // The timer has the pad as its context, so it is dropped if the pad is destroyed within the
    // 200 ms. A pad that is hidden at that moment starts nothing.
    QTimer::singleShot(200, this, [this] {
        if (isVisible())
            checkBio();
    });
}

// Detached, so neither the timer nor the key click waits for the answer.
void AuthPanelCode::checkBio()
{
    async::startDetached(auth_panels::checkBio(this, local_auth::ToastPosition::BottomCentre30, m_onResult), "bio");
}

// Adds one digit, 0 to 9. The entry keeps its four digits while a check runs, so the length test
// alone turns away further digits until checkTyped clears them. The vibration comes first and is
// asked for even when the digit is refused.
void AuthPanelCode::onTapNumber(int digit)
{
    vibrate::vibrate_click();
    if (m_typed.size() >= 4)
        return;
    m_typed += QString::number(digit);
    redraw();
    // Length 4 is reached once per entry, so an entry starts one check: after "12", a 7 gives
    // "127" and only redraws, and the next digit starts it.
    if (m_typed.size() == 4)
        async::startDetached(checkTyped(), "pin check");
}

// Checks the full entry and deals with the answer. m_checking is set before the wait so that
// onDelete leaves the entry alone for as long as it lasts.
QCoro::Task<> AuthPanelCode::checkTyped()
{
    QPointer<AuthPanelCode> self(this);
    m_checking = true;
    m_spinner->show();
    const bool ok = co_await local_auth::checkSecurityCodeAsync(m_typed, m_record);
    // Ask self first: if the pad was destroyed during the wait, even clearing m_checking would
    // write to freed memory.
    if (!self)
        co_return;
    m_checking = false;
    m_spinner->hide();
    if (ok) {
        // The lock page may go with the result: nothing of the pad is touched after it.
        m_onResult(true);
        co_return;
    }
    // Emptying the entry is also what lets onTapNumber accept digits again. Both fields are set
    // before redraw, which reads them.
    m_typed.clear();
    m_error = true;
    m_places->shake();
    redraw();
}

// Removes the last digit. During a check this must do nothing: a shortened entry would accept a
// new fourth digit and start a second check beside the first.
void AuthPanelCode::onDelete()
{
    vibrate::vibrate_click();
    if (m_typed.isEmpty() || m_checking)
        return;
    m_typed.chop(1);
    redraw();
}

// Feeds the physical keyboard into the same two methods as the screen keys, so the same limits
// hold. Other keys go to the base class, which lets them travel on to the parent.
void AuthPanelCode::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) {
        onDelete();
        return;
    }
    // The digit row only: keypad keys carry the keypad modifier.
    if (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9 && !(e->modifiers() & Qt::KeypadModifier)) {
        // Qt numbers the digit keys consecutively, so Key_7 - Key_0 is 7.
        onTapNumber(e->key() - Qt::Key_0);
        return;
    }
    QWidget::keyPressEvent(e);
}

StyledLabel::Role AuthPanelCode::titleRole()
{
    // Read at every theme change, so the colour follows the theme in force.
    return [this](const Theme &t) {
        // m_error is read through the captured pad each time the role is evaluated, not fixed when
        // the role is made.
        return t.bodyMedium.withSize(14).withColor(m_error ? t.errorColor : t.textMain);
    };
}

// Brings title and places in line with m_error and m_typed; call it after a change to either.
void AuthPanelCode::redraw()
{
    m_title->setText(m_error ? S::security_code_verify_failed() : S::security_code_title());
    // The role is set again because a change of m_error is no theme change, yet it alters the
    // colour.
    m_title->setRole(titleRole());
    m_places->setCount(int(m_typed.size()));
}
