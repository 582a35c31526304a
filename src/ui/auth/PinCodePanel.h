#pragma once
#include <QWidget>
#include <functional>

// The digit keypad of the PIN setup: rows 1-3, 4-6, 7-9 and a lone 0, as text buttons in the hint
// colour. A tap gives a click vibration and passes the digit; without a callback taps do nothing.
class PinCodePanel : public QWidget {
    Q_OBJECT
public:
    explicit PinCodePanel(std::function<void(const QString &digit)> onTap = {}, QWidget *parent = nullptr);
};
