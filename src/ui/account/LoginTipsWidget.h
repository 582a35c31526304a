#pragma once
#include <QWidget>

class KitButton;

// The welcome card shown to a user who is not logged in: what an account gives, a button to
// log in and one to try the program without an account.
class LoginTipsWidget : public QWidget {
    Q_OBJECT
public:
    explicit LoginTipsWidget(QWidget *parent = nullptr);
    KitButton *loginButton() const { return m_login; }
    KitButton *tryButton() const { return m_try; }

private:
    static QWidget *_buildLoginTipItem(QWidget *parent, const QString &glyph, const QColor &color,
                                       const QString &title, const QString &hint);
    KitButton *m_login = nullptr;
    KitButton *m_try = nullptr;
};

namespace login_pop {
// The one-line card inviting to log in; a tap opens the login page.
QWidget *buildLoginTips(QWidget *context);
} // namespace login_pop
