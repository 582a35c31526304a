#pragma once
#include <QWidget>
#include <functional>

class QHBoxLayout;

// The "账单标记" row of the plan and repeat editors: shows the flag bits and opens the bill flag
// dialog; the callback gets what the dialog returns (switch state, bits).
class BillFlagSettingWidget : public QWidget {
    Q_OBJECT
public:
    using OnResult = std::function<void(bool featureOn, int bits)>;
    BillFlagSettingWidget(int bits, int billType, OnResult onResult, QWidget *parent = nullptr);
    int bits() const { return m_bits; }
    // The form's type as it is now: the dialog offers its boxes by it. The shown bits stay.
    void setBillType(int billType) { m_billType = billType; }
    QString labelText() const;
    static QString labelFor(int bits);
    void openDialog();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    void refresh();
    int m_bits;
    int m_billType;
    OnResult m_onResult;
    QHBoxLayout *m_row;
    QWidget *m_label = nullptr; // the flag chip; none for no flags
};
