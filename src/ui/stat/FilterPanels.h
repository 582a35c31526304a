#pragma once
#include "bean/filter/BookFilter.h"
#include "bean/filter/DateFilter.h"
#include "bean/filter/MoneyFilter.h"
#include "bean/filter/TypesFilter.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLineEdit;
class QVariantAnimation;
class QVBoxLayout;

// Drop-down filter panels: a card that slides down over a page and hands filters to its owner
// through a callback. A panel never loads anything itself.
//
// Use: make the panel a child of the page (over the content, at the top), call setOpen(true/false)
// to slide it in and out (250 ms, or at once when the kit's animations are off), or make it with
// animated = false to show it plainly inside another view (a sheet, whose card it then uses). Each panel works on its own
// copy of the filters: the owner's objects change only through the callback, which receives the
// panel's filter as a const reference (copy it to keep it).

// A period or type chip: label in the accent colour and bold while selected.
class FilterDatePeriodButton : public QAbstractButton {
    Q_OBJECT
public:
    FilterDatePeriodButton(const QString &label, bool selected, std::function<void()> onTap,
                           const QColor &unselectedColor = QColor(), QWidget *parent = nullptr);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_selected;
    QColor m_unselected;
};

// The card frame: bottom corners rounded (8), a soft shadow, content from buildContent().
class BaseFilterPanel : public QWidget {
    Q_OBJECT
public:
    explicit BaseFilterPanel(bool animated, QWidget *parent = nullptr);
    // Slides the panel in (true) or out (false). Without animation the panel is simply shown.
    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    // Rebuilds the content (after a choice).
    void rebuild();

signals:
    void openChanged(bool open);

protected:
    virtual void buildContent(QVBoxLayout *into) = 0;
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    // A bold section title of the panel.
    QWidget *title(const QString &text);
    // The custom-dates row (start chip, "-", end chip, confirm) over `filter`; the picks call
    // onPick(isStart, date).
    QWidget *customRow(const DateFilter &filter, bool customSelected, bool confirmShown,
                       std::function<void(bool, const QDateTime &)> onPick, std::function<void()> onConfirm);

private:
    bool m_animated;
    bool m_open = false;
    QWidget *m_content = nullptr;
    QVariantAnimation *m_anim = nullptr;
};

// Time range: this month, last month, this year, last year, the last two years, all dates, or
// custom dates (handed over on "确定"). A period chip hands its filter over at once.
class DateFilterPanel : public BaseFilterPanel {
    Q_OBJECT
public:
    DateFilterPanel(std::function<void(const DateFilter &)> onChanged, const DateFilter *initialFilter,
                    bool animated = true, QWidget *parent = nullptr);
    const DateFilter &filter() const { return m_filter; }
    // Test and owner access to the custom picks (what the date wheel confirms).
    void pickDate(bool isStart, const QDateTime &date);

protected:
    void buildContent(QVBoxLayout *into) override;

private:
    void choose(const std::function<void(DateFilter &)> &set);
    std::function<void(const DateFilter &)> m_onChanged;
    DateFilter m_filter;
    bool m_hasFilter = false;
};

// The reduced time panel of one category's statistics: the last two years, all dates, or custom.
class CategoryDateFilterPanel : public BaseFilterPanel {
    Q_OBJECT
public:
    CategoryDateFilterPanel(std::function<void(const DateFilter &)> onChanged, const DateFilter &initialFilter,
                            bool animated = true, QWidget *parent = nullptr);
    const DateFilter &filter() const { return m_filter; }
    void pickDate(bool isStart, const QDateTime &date);
    // The owner's filter changed: show it.
    void setFilter(const DateFilter &f);

protected:
    void buildContent(QVBoxLayout *into) override;

private:
    std::function<void(const DateFilter &)> m_onChanged;
    DateFilter m_filter;
};

// Money range, one bill type and one book, handed over on "确定".
class MoreFilterPanel : public BaseFilterPanel {
    Q_OBJECT
public:
    using Confirm = std::function<void(const MoneyFilter &, const TypesFilter &, const BookFilter &)>;
    MoreFilterPanel(Confirm onConfirm, bool animated = true, QWidget *parent = nullptr);
    const MoneyFilter &money() const { return m_money; }
    const TypesFilter &types() const { return m_types; }
    const BookFilter &books() const { return m_books; }
    // What typing in the fields does: trimmed text, empty -> -1, else the parsed amount.
    void setMinText(const QString &text);
    void setMaxText(const QString &text);

protected:
    void buildContent(QVBoxLayout *into) override;

private:
    Confirm m_onConfirm;
    MoneyFilter m_money;
    TypesFilter m_types{true};
    BookFilter m_books;
    QString m_minText, m_maxText;
    QPointer<QWidget> m_clear; // shown while a bound is set; follows typing without a rebuild
    void showClearIfNeeded();
};
