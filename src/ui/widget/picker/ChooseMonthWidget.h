#pragma once
#include <QWidget>
#include <functional>
#include <optional>

class KitButton;
class QVBoxLayout;

// Where the month chooser's range row leads (the book editor installs it) and, for tests, where its
// text comes from. By default the text is the current book's month range, else "自定义起始日".
namespace month_hooks {
// The current book's month-range text for the given year and month, when it has a custom range.
void setRangeTextSource(std::function<std::optional<QString>(int year, int month)> source);
void setBookEditorOpener(std::function<void(QWidget *context)> opener);
} // namespace month_hooks

// Years on the left (newest first), the twelve months on the right, optionally a whole-year row
// and the book's month-range row. A choice closes the sheet, then reports 250 ms later.
class ChooseMonthWidget : public QWidget {
    Q_OBJECT
public:
    struct Options {
        int year = 0;
        int month = -1; // 1..12, or -1 for the whole year
        std::optional<int> endYear;
        bool showFullYear = false;
        std::function<void(int year, int month)> onSelect;
        bool disableLatterMonth = true;
        bool showRangeConfig = false;
    };
    static constexpr int kStartYear = 2000;
    static constexpr int kReportDelayMs = 250;

    explicit ChooseMonthWidget(const Options &o, QWidget *parent = nullptr);

    int selectedYear() const { return m_selectedYear; }
    int selectedMonth() const { return m_selectedMonth; }
    int endYear() const { return m_endYear; }
    QList<int> listedYears() const;
    int monthRowCount() const { return m_rowCount; }
    bool isMonthEnabled(int month) const;
    QString rangeText() const { return m_rangeText; }

    void tapYear(int year);
    void selectMonth(int month); // the single exit: closes the sheet, reports later
    void tapRangeRow();

    QSize sizeHint() const override { return {480, 380}; }

private:
    void rebuildYears();
    void rebuildMonths();
    Options m_o;
    int m_endYear;
    int m_thisMonth;
    int m_selectedYear;
    int m_selectedMonth;
    int m_rowCount = 0;
    QString m_rangeText;
    QVBoxLayout *m_years;
    QVBoxLayout *m_months;
};

namespace base {
ChooseMonthWidget *buildChooseMonthSheet(int year, int month, std::optional<int> endYear, bool showFullYear,
                                         std::function<void(int, int)> onSelect, bool disableLatterMonth = true,
                                         bool showRangeConfig = false);
}

// A strip of chips: each year and each month of the last twelve years, newest first. A tap writes
// the period to the holder (read and write callbacks) when it differs.
class MonthSlider : public QWidget {
    Q_OBJECT
public:
    struct Period {
        int year = -1;
        int month = -1; // -1: the whole year
        bool operator==(const Period &) const = default;
    };
    MonthSlider(std::function<Period()> read, std::function<void(const Period &)> write, QWidget *parent = nullptr);
    const QList<Period> &items() const { return m_items; }
    static QList<Period> buildItems(const QDate &today);
    void tapItem(int index);
    // Marks the chip of the holder's period, in the theme's colours (call when the holder changes).
    void refresh();

private:
    QList<Period> m_items;
    std::function<Period()> m_read;
    std::function<void(const Period &)> m_write;
    QWidget *m_strip;
    QList<KitButton *> m_chips;
};
