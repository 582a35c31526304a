#pragma once
#include <QAbstractButton>
#include <functional>

// A currency code with a right arrow that opens a currency choice. A disabled one only shows the
// code, muted, and takes no taps.
class CurrencyChooseWidget : public QAbstractButton {
    Q_OBJECT
public:
    CurrencyChooseWidget(const QString &code, std::function<void()> onTap, bool enabled = true,
                         QWidget *parent = nullptr);

    void setCode(const QString &code);
    QString code() const { return text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::function<void()> m_onTap;
};
