#pragma once
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QCalendarWidget;
class QLabel;
class QStackedLayout;
class QHBoxLayout;
class WheelColumn;

// Picks a date, and with showTime a time of day: a month calendar, an hour-and-minute wheel and a
// row of quick items (today, yesterday, the day before, the date/time switch). It reports through
// its callbacks and never closes its sheet itself.
class DatePickerWidget : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Date, Time };
    struct Options {
        std::optional<QDateTime> initialDate;
        bool showTime = false;
        bool showQuickItems = false;
        std::function<void(const QDateTime &)> onConfirm;
        std::function<void()> onCancel;
        std::optional<QDateTime> firstDate;
        std::optional<QDateTime> lastDate;
    };
    explicit DatePickerWidget(const Options &o, QWidget *parent = nullptr);
    // Shows a picker in the shared bottom sheet over the context's window: cancel closes the
    // sheet; confirm closes it, then reports the moment to o.onConfirm.
    static DatePickerWidget *showInSheet(QWidget *context, Options o);

    QDateTime selected() const { return m_selected; }
    Mode mode() const { return m_mode; }
    QDateTime firstDate() const { return m_first; }
    QDateTime lastDate() const { return m_last; }

    // A day was chosen (calendar or quick item); keeps the selection's hour and minute.
    void chooseDay(const QDate &day);
    void toggleMode();
    // The wheel turned.
    void setTimeOfDay(int hour, int minute);
    // Replaces the callbacks (for callers that need the picker before wiring them).
    void setCallbacks(std::function<void(const QDateTime &)> onConfirm, std::function<void()> onCancel);

    QSize sizeHint() const override { return {400, 460}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void rebuildQuickItems();
    // Takes the calendar's selected day (moved by the keys), keeping the time of day.
    void followCalendar();
    void confirm();
    QWidget *quickItem(const QString &name, const QString &text, bool selected, std::function<void()> onTap);

    Options m_o;
    QDateTime m_first, m_last, m_selected;
    Mode m_mode = Mode::Date;
    QLabel *m_middle;
    QStackedLayout *m_stack;
    QCalendarWidget *m_calendar = nullptr;
    QWidget *m_timePage;
    WheelColumn *m_hour;
    WheelColumn *m_minute;
    QWidget *m_quickRow = nullptr;
    QHBoxLayout *m_quickLayout = nullptr;
};
