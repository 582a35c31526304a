#pragma once
#include <QTime>
#include <QWidget>

class WheelColumn;

// The 24-hour hour-and-minute wheel: two columns side by side with a colon between them,
// centred in their row. Reports every turn at once.
class TimeWheel : public QWidget {
    Q_OBJECT
public:
    explicit TimeWheel(const QTime &start, QWidget *parent = nullptr);
    WheelColumn *hourColumn() const { return m_hour; }
    WheelColumn *minuteColumn() const { return m_minute; }
    QTime time() const;
    // Sets both columns without reporting.
    void setTime(const QTime &t);
    // "HH:mm".
    QString text() const;

signals:
    void timeChanged(int hour, int minute);

private:
    WheelColumn *m_hour;
    WheelColumn *m_minute;
};
