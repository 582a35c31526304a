#pragma once
#include "bean/Currency.h"
#include "currency/CurrencyConvertor.h"
#include "ui/widget/sheet/ListSheet.h"

#include <QObject>
#include <QWidget>
#include <functional>

class QScrollArea;
class QVBoxLayout;

class QLabel;
class QCheckBox;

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

// A currency with its logo, name, price line and a checkbox; a tap on the row or the box toggles.
class CurrencyManageItemWidget : public QWidget {
    Q_OBJECT
public:
    CurrencyManageItemWidget(const Currency &currency, std::function<void()> onToggle, QWidget *parent = nullptr);
    QCheckBox *checkBox() const { return m_check; }
    QString symbol() const { return m_symbol; }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    QString m_symbol;
    QCheckBox *m_check;
    std::function<void()> m_onToggle;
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

// The currencies the user chose: the picker of a bill's or an account's currency. "Manage"
// opens the currency list page; a change of choice there reloads the sheet.
class SelectedCurrencyListSheet : public AbsListSheet<Currency> {
    Q_OBJECT
public:
    SelectedCurrencyListSheet(const QString &title, std::function<void(const Currency &)> onChoose,
                              QWidget *parent = nullptr);

protected:
    QCoro::Task<QList<Currency>> loadFromDB() override;
    QCoro::Task<bool> needRefresh(const QList<Currency> &local) override;
    QCoro::Task<std::optional<QList<Currency>>> loadFromAPI() override;
    QWidget *buildItem(const Currency &item, int index) override;
    QList<ActionItem> buildActions() override;

private:
    std::function<void(const Currency &)> m_onChoose;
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
