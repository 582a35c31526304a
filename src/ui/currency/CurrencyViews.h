#pragma once
#include "bean/Currency.h"
#include "currency/CurrencyConvertor.h"
#include "ui/common/TapTracker.h"
#include "ui/widget/sheet/ListSheet.h"

#include <QAbstractListModel>
#include <QObject>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

class QLabel;

namespace currency_views {
// The logo box: 42 px wide on phone-width layouts, 56 otherwise, two thirds as high.
QSize logoSize(const QWidget *context);
// "USD($) ≈7.1": code, sign in brackets and the base price as plain decimal text.
QString priceLine(const Currency &c);
// The base price as plain decimal text (7.1, 0.0123, 7).
QString plainDecimal(double v);
// A full-width holder that keeps a column at most maxWidth wide, centred (wide windows).
QWidget *centredColumn(QWidget *column, int maxWidth = 720);
// A page's frame: the app bar titled `title` (a tap scrolls to the top) over a scrolling,
// centred column whose rows go into the returned layout. `wrap` may put the scroll area into
// another widget (a pull-to-refresh frame) before it takes the page's remaining height.
QVBoxLayout *scrollColumnPage(QWidget *page, const QString &title, const QMargins &rowMargins,
                              const std::function<QWidget *(QScrollArea *)> &wrap = {});
} // namespace currency_views

// The currencies of a list, one row each.
class CurrencyListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    // Display: the name; check state: chosen or not; user role: the code.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setCurrencies(QList<Currency> list);
    const Currency &at(int row) const { return m_list.at(row); }
    // The row of a code; -1 when the list does not hold it.
    int rowOf(const QString &symbol) const;
    // Replaces the row of the currency's code, when there is one.
    void updateCurrency(const Currency &currency);

private:
    QList<Currency> m_list;
};

// Paints a currency row: its logo, name and price line, a check box when the list has them, and
// the divider under it.
class CurrencyRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // canvas: where the rows are painted (repainted when a logo arrives; its width class picks
    // the logo size).
    CurrencyRowDelegate(bool checkable, QWidget *canvas);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Every row has this height.
    int rowHeight() const;

private:
    bool m_checkable;
    QWidget *m_canvas;
};

// A painted currency list that takes its whole height inside the page's scrolling area: rows are
// painted only where they are in view and no widget is made per currency. A tap on a row (a
// release near its press) emits rowClicked; a press is left to the scroll area too, so pulling
// it down still refreshes.
class CurrencyListView : public QWidget {
    Q_OBJECT
public:
    explicit CurrencyListView(bool checkable, QWidget *parent = nullptr);
    CurrencyListModel *model() const { return m_model; }
    QRect rowRect(int row) const;
    int rowAt(int y) const;
    // Rows painted by the last paint pass (benchmarks and tests).
    int lastPaintedRows() const { return m_lastPainted; }

signals:
    void rowClicked(int row);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void relayout();
    CurrencyListModel *m_model;
    CurrencyRowDelegate *m_delegate;
    int m_rowHeight = 0;
    int m_lastPainted = 0;
    TapTracker m_taps;
};

// A tappable currency row of the pickers.
class CurrencySimpleItemWidget : public QWidget {
    Q_OBJECT
public:
    CurrencySimpleItemWidget(const Currency &currency, std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    std::function<void()> m_onTap;
};

// Every currency of type 1, chosen ones first: the picker of a new base currency.
class ChooseCurrencyListSheet : public AbsListSheet<Currency> {
    Q_OBJECT
public:
    ChooseCurrencyListSheet(const QString &title, std::function<void(const Currency &)> onChoose,
                            QWidget *parent = nullptr);

protected:
    QCoro::Task<QList<Currency>> loadFromDB() override;
    QCoro::Task<bool> needRefresh(const QList<Currency> &local) override;
    QCoro::Task<std::optional<QList<Currency>>> loadFromAPI() override;
    QWidget *buildItem(const Currency &item, int index) override;

private:
    std::function<void(const Currency &)> m_onChoose;
};

// The currencies the user chose: the picker of a bill's or an account's currency (withBase: the
// base currency offered too). "Manage" opens the currency list page; a change of choice there
// reloads the sheet.
class SelectedCurrencyListSheet : public AbsListSheet<Currency> {
    Q_OBJECT
public:
    SelectedCurrencyListSheet(const QString &title, std::function<void(const Currency &)> onChoose,
                              QWidget *parent = nullptr, bool withBase = false);

protected:
    QCoro::Task<QList<Currency>> loadFromDB() override;
    QCoro::Task<bool> needRefresh(const QList<Currency> &local) override;
    QCoro::Task<std::optional<QList<Currency>>> loadFromAPI() override;
    QWidget *buildItem(const Currency &item, int index) override;
    QList<ActionItem> buildActions() override;

private:
    QCoro::Task<QList<Currency>> offered() const;
    std::function<void(const Currency &)> m_onChoose;
    bool m_withBase = false;
};

// One currency's total and its conversion: the code in bold; on the right the amount with the
// code's sign and, small, "amount * price ≈ converted" in the base currency.
class CurrencyConvertItemWidget : public QWidget {
    Q_OBJECT
public:
    CurrencyConvertItemWidget(const QString &code, double amount, const CurrencyMap *map, QWidget *parent = nullptr);
    // The small conversion line.
    static QString conversionLine(const QString &code, double amount, const CurrencyMap *map);

protected:
    void paintEvent(QPaintEvent *) override;
};

// The conversion of each currency's total into the base currency (the asset totals). Rows are
// not tappable; "Rate" opens the currency list page.
class CurrencySetDetailSheet : public AbsListSheet<QString> {
    Q_OBJECT
public:
    CurrencySetDetailSheet(const QString &title, const QString &subtitle, AmountMap totals,
                           std::optional<CurrencyMap> map, QWidget *parent = nullptr);

protected:
    QCoro::Task<QList<QString>> loadFromDB() override;
    QCoro::Task<bool> needRefresh(const QList<QString> &) override { co_return false; }
    QCoro::Task<std::optional<QList<QString>>> loadFromAPI() override { co_return QList<QString>(); }
    QWidget *buildItem(const QString &code, int index) override;
    QList<ActionItem> buildActions() override;

private:
    AmountMap m_totals;
    std::optional<CurrencyMap> m_map;
};

// The base currency row: title, hint, the code in the accent colour; a tap picks a new base
// currency, which the server must accept before it is stored.
class BaseCurrencyWidget : public QWidget {
    Q_OBJECT
public:
    explicit BaseCurrencyWidget(bool boldTitle = false, QWidget *parent = nullptr);
    QString shownCode() const;

    void _chooseBase();
    void _switchBase(const Currency &currency);
    void _showBaseCurrencyTips();

private:
    QCoro::Task<> _doChangeBaseCurrency(QString code);
    class StyledLabel *m_code;
};
