#pragma once
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

// A form field of the account pages: label above, outlined input with a small hint, and the
// validator's message under it. Checks run only when the form asks (validate()).
class AccountInputField : public QWidget {
    Q_OBJECT
public:
    using Validator = std::function<std::optional<QString>(const QString &)>;

    AccountInputField(const QString &label, const QString &hint, QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    void setText(const QString &t) { m_edit->setText(t); }
    void setValidator(Validator v) { m_validator = std::move(v); }
    void setPassword(bool on);
    void setMaxLength(int n) { m_edit->setMaxLength(n); }
    // A widget at the right end of the input (the code button of the verification page).
    void setTrailing(QWidget *w);

    // Runs the validator and shows its message; true when the text is accepted.
    bool validate();
    QString errorText() const;
    QString labelText() const;

signals:
    void submitted();

private:
    void applyStyle(bool error);
    QLabel *m_label;
    QLineEdit *m_edit;
    QLabel *m_error;
    QWidget *m_box;
    Validator m_validator;
};
