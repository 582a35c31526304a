/*
 * Lists the currencies that CurrencyDao reports as selected, one title row each, and passes a
 * tapped one to the callback given at construction.
 */
#include "ui/currency/SelectedCurrencyListSheet.h"

#include "currency/CurrencyHelper.h"
#include "database/CurrencyDao.h"
#include "ui/widget/ListTitleRow.h"

#include <QPointer>

SelectedCurrencyListSheet::SelectedCurrencyListSheet(const QString &title, std::function<void(const Currency &)> onChoose,
                                                     QWidget *parent)
    : AbsListSheet<Currency>(Fields{title, std::nullopt, false}, std::nullopt, parent)
    , m_onChoose(std::move(onChoose))
{
    setObjectName(QStringLiteral("selectedCurrencySheet"));
}

QCoro::Task<QList<Currency>> SelectedCurrencyListSheet::loadFromDB() { co_return CurrencyDao().listSelected(); }

QWidget *SelectedCurrencyListSheet::buildItem(const Currency &item, int)
{
    const QString code = item.symbol.value_or(QString());
    ListTitleRow::Args args;
    // The tap handler keeps a guarded pointer and its own copy of the currency, so a tap after the
    // sheet is gone, or with an empty callback, does nothing.
    QPointer<SelectedCurrencyListSheet> self(this);
    args.onTap = [self, item] {
        if (self && self->m_onChoose)
            self->m_onChoose(item);
    };
    return new ListTitleRow(code + QLatin1Char(' ') + item.name.value_or(QString()), CurrencyHelper::getCurrencySign(code),
                            args);
}
