#pragma once
#include "bean/Bill.h"

#include <QWidget>
#include <optional>

class QVBoxLayout;

// Everything about one bill, with refund, edit and delete in its title row.
class BillPreviewSheet : public QWidget {
    Q_OBJECT
public:
    explicit BillPreviewSheet(const Bill &bill, QWidget *parent = nullptr);
    static BillPreviewSheet *show(QWidget *context, const Bill &bill);

    const Bill &bill() const { return m_bill; }
    const std::optional<Bill> &sourceBill() const { return m_sourceBill; }
    // (title, value) of every information row, in order.
    QList<QPair<QString, QString>> rowTexts() const { return m_rows; }
    QStringList actionLabels() const { return m_actions; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void addRow(const QString &title, const QString &value, const QColor &valueColor = QColor(),
                int valueSize = 14, bool bold = false, std::function<void()> onTap = {}, bool arrow = true);
    void addLinkedSections();
    void addImagesRow();
    Bill m_bill;
    std::optional<Bill> m_sourceBill;
    QVBoxLayout *m_body;
    QList<QPair<QString, QString>> m_rows;
    QStringList m_actions;
};
