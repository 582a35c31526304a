#pragma once
#include <QWidget>
#include <functional>

class QLabel;
class PinPlaces;

// A new PIN, typed twice on the keypad. Reports the PIN once both entries are the same; a second
// entry that differs is cleared and the error line stays shown.
class LocalAuthCodeSetWidget : public QWidget {
    Q_OBJECT
public:
    explicit LocalAuthCodeSetWidget(std::function<void(const QString &pin)> onCode, QWidget *parent = nullptr);

    int step() const { return m_step; }
    bool hasError() const { return m_error; }
    void onDigit(const QString &digit);

private:
    void redraw();
    std::function<void(const QString &)> m_onCode;
    int m_step = 1;
    QString m_first, m_second;
    bool m_error = false;
    QLabel *m_title;
    QLabel *m_errorLine;
    PinPlaces *m_places;
};
