#pragma once
#include "bean/RepeatConfig.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;
class WheelColumn;

// The rule sheet of the repeat editor: five type chips and the body of the selected type.
// Confirm reports (type, values) once and closes the sheet; values of every type visited are
// remembered while the sheet is open, only the selected type's are returned.
class RepeatTaskRepeatPicker : public QWidget {
    Q_OBJECT
public:
    using OnConfirm = std::function<void(const QString &type, const std::optional<Json> &values)>;
    RepeatTaskRepeatPicker(const std::optional<RepeatConfig> &rule, OnConfirm onConfirm, QWidget *parent = nullptr);

    QString selectedType() const { return m_type; }
    void selectType(const QString &type);
    // Week day 1..7 or month day 1..32: selects or deselects.
    void toggleValue(qint64 v);
    void addYearDate(int month, int day);
    void setStep(int step);
    std::optional<Json> values() const;
    void _onConfirm();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void rebuild();
    // Month cells are twice as wide as high in landscape windows, 1.2 times otherwise.
    void sizeMonthCells();
    QList<qint64> intList() const;
    OnConfirm m_onConfirm;
    QString m_type;
    QMap<QString, Json> m_values;
    int m_month = 1;
    int m_day = 1;
    QVBoxLayout *m_body;
    QList<QPointer<QWidget>> m_monthCells;
};
