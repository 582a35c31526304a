/*
 * Builds one labelled input and keeps its look in step with its error state. The form calls
 * validate(), which runs the stored validator on the current text, shows or hides the message and
 * has applyStyle() recolour the border and label; typing alone changes none of these. Enter in the
 * line edit is passed on as submitted(), and the form decides what follows.
 */
#include "ui/account/AccountInputField.h"

#include "ui/theme/AppTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

AccountInputField::AccountInputField(const QString &label, const QString &hint, QWidget *parent)
    : QWidget(parent)
{
    const Theme &t = AppTheme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    m_label = new QLabel(label, this);
    m_label->setFont(t.bodySmall.font());
    col->addWidget(m_label);

    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("accountInputBox"));
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(12, 2, 6, 2);
    row->setSpacing(6);
    m_edit = new QLineEdit(m_box);
    m_edit->setPlaceholderText(hint);
    m_edit->setFrame(false);
    m_edit->setMinimumHeight(40);
    m_edit->setFont(t.bodyLarge.font());
    row->addWidget(m_edit, 1);
    col->addWidget(m_box);

    m_error = new QLabel(this);
    m_error->setFont(t.bodySmall.font());
    m_error->setWordWrap(true);
    m_error->hide();
    col->addWidget(m_error);

    connect(m_edit, &QLineEdit::returnPressed, this, &AccountInputField::submitted);
    // The style sheets carry theme colours: they are made again when the theme changes.
    AppTheme::follow(this, [this](const Theme &) { applyStyle(!m_error->isHidden()); });
}

// Switches masking and keyboard hints together, so that a password is also kept out of word
// prediction and automatic capitals; switching off clears the hints.
void AccountInputField::setPassword(bool on)
{
    m_edit->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
    m_edit->setInputMethodHints(on ? (Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                      | Qt::ImhNoAutoUppercase)
                                   : Qt::ImhNone);
}

// The line edit has stretch 1 and w gets 0, so w keeps its own width at the right end. A second
// call adds another widget after the first.
void AccountInputField::setTrailing(QWidget *w)
{
    w->setParent(m_box);
    static_cast<QHBoxLayout *>(m_box->layout())->addWidget(w);
}

void AccountInputField::applyStyle(bool error)
{
    const Theme &t = AppTheme::current();
    const QColor border = error ? t.errorColor : t.inputBorder;
    // The object-name selector keeps the border off the child widgets, which a plain QWidget rule
    // would also reach.
    m_box->setStyleSheet(QStringLiteral("#accountInputBox { border: 1px solid %1; border-radius: 8px; background: %2; }")
                             .arg(border.name(QColor::HexArgb), t.cardColor.name(QColor::HexArgb)));
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                              .arg(t.textMain.name(QColor::HexArgb)));
    QPalette lp = m_label->palette();
    lp.setColor(QPalette::WindowText, error ? t.errorColor : t.textSubtitle);
    m_label->setPalette(lp);
    QPalette ep = m_error->palette();
    ep.setColor(QPalette::WindowText, t.errorColor);
    m_error->setPalette(ep);
}

bool AccountInputField::validate()
{
    // Without a validator any text is accepted and the message stays hidden.
    const std::optional<QString> msg = m_validator ? m_validator(m_edit->text()) : std::nullopt;
    m_error->setText(msg.value_or(QString()));
    m_error->setVisible(msg.has_value());
    applyStyle(msg.has_value());
    return !msg.has_value();
}

// isVisible() also needs the parent widgets to be shown, so the result is empty while the page is
// hidden, even after a failed check.
QString AccountInputField::errorText() const { return m_error->isVisible() ? m_error->text() : QString(); }

QString AccountInputField::labelText() const { return m_label->text(); }
