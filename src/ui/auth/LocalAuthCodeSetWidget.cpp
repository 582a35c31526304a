/*
 * Takes a new four-digit PIN in two steps and reports it when both entries agree. Digits arrive
 * from the keypad in onDigit, which fills m_first while m_step is 1 and m_second after that;
 * redraw then shows the title, the error line and the filled places of the current step.
 */
#include "ui/auth/LocalAuthCodeSetWidget.h"

#include "core/vibrate/vibrate.h"
#include "texts/S.h"
#include "ui/auth/PinCodePanel.h"
#include "ui/auth/PinPlaces.h"
#include "ui/theme/AppTheme.h"

#include <QLabel>
#include <QVBoxLayout>

LocalAuthCodeSetWidget::LocalAuthCodeSetWidget(std::function<void(const QString &)> onCode, QWidget *parent)
    : QWidget(parent)
    , m_onCode(std::move(onCode))
{
    setObjectName(QStringLiteral("LocalAuthCodeSetWidget"));
    const Theme &t = AppTheme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 8);
    col->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("codeStepTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(t.bodyMedium.withSize(15).font());
    col->addWidget(m_title);
    col->addSpacing(4);
    m_errorLine = new QLabel(this);
    m_errorLine->setObjectName(QStringLiteral("codeStepError"));
    m_errorLine->setAlignment(Qt::AlignCenter);
    m_errorLine->setStyleSheet(QStringLiteral("color: %1;").arg(t.errorColor.name(QColor::HexArgb)));
    // Keeps the height of one text line while there is no error, so the keypad does not move when
    // the message appears.
    m_errorLine->setMinimumHeight(m_errorLine->fontMetrics().height());
    col->addWidget(m_errorLine);
    col->addSpacing(12);
    PinPlaces::Style style;
    m_places = new PinPlaces(style, this);
    col->addWidget(m_places, 0, Qt::AlignHCenter);
    col->addSpacing(12);
    col->addWidget(new PinCodePanel([this](const QString &d) { onDigit(d); }, this));
    redraw();
}

// Expects one character per call: step 1 looks for a length of exactly 4, which a longer string
// could jump over.
void LocalAuthCodeSetWidget::onDigit(const QString &digit)
{
    if (m_step == 1) {
        if (m_first.size() >= 4)
            return;
        m_first += digit;
        // The step changes with the fourth digit, so the redraw below already shows the empty
        // second entry.
        if (m_first.size() == 4)
            m_step = 2;
        redraw();
        return;
    }
    if (m_second.size() >= 4)
        return;
    m_second += digit;
    if (m_second.size() < 4) {
        redraw();
        return;
    }
    if (m_second == m_first) {
        if (m_onCode)
            m_onCode(m_first);
        // m_second stays full, so later digits are ignored and the PIN is reported once.
        return;
    }
    vibrate::vibrate_error();
    // Only the repeat is cleared. After 1234 and then 1243 the widget stays in step 2 and still
    // compares with 1234.
    m_second.clear();
    m_error = true;
    redraw();
}

void LocalAuthCodeSetWidget::redraw()
{
    m_title->setText(m_step == 1 ? S::security_code_step_1() : S::security_code_step_2());
    m_errorLine->setText(m_error ? S::security_code_step_error() : QString());
    m_places->setCount(int(m_step == 1 ? m_first.size() : m_second.size()));
}
