#pragma once
#include "ui/common/StyledLabel.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>

class ActivityIndicator;
class QGridLayout;
class PinPlaces;

// The PIN pad of the lock page. The stored record is read once, when the pad is made (an earlier
// plain PIN is turned into its digest record in the background). The fourth digit starts the
// check on a worker thread; meanwhile the pad shows a spinner and takes no keys. A wrong PIN
// clears the entry and turns the title into the error text until the page goes; there is no count
// of attempts. Digits also come from the digit row of a physical keyboard.
class AuthPanelCode : public QWidget {
    Q_OBJECT
public:
    AuthPanelCode(bool withBio, std::function<void(bool)> onResult, QWidget *parent = nullptr);

    QString typed() const { return m_typed; }
    bool hasError() const { return m_error; }
    bool isChecking() const { return m_checking; }
    PinPlaces *places() const { return m_places; }
    void onTapNumber(int digit);
    void onDelete();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // The title in the theme's text colour, or its error colour after a wrong PIN.
    StyledLabel::Role titleRole();
    void redraw();
    void checkBio();
    QCoro::Task<> checkTyped();
    bool m_withBio;
    std::function<void(bool)> m_onResult;
    QString m_record;
    QString m_typed;
    bool m_error = false;
    bool m_autoStarted = false;
    bool m_checking = false;
    StyledLabel *m_title;
    PinPlaces *m_places;
    ActivityIndicator *m_spinner;
    QGridLayout *m_keys;
    QWidget *m_bottomGap;
};
