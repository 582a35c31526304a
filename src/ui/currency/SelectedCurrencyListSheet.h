#pragma once
#include "bean/Currency.h"
#include "ui/widget/sheet/ListSheet.h"

#include <functional>

// The currencies the user has chosen; a tap hands the currency to the callback, which closes
// the sheet.
class SelectedCurrencyListSheet : public AbsListSheet<Currency> {
    Q_OBJECT
public:
    SelectedCurrencyListSheet(const QString &title, std::function<void(const Currency &)> onChoose,
                              QWidget *parent = nullptr);

protected:
    QCoro::Task<QList<Currency>> loadFromDB() override;
    QCoro::Task<bool> needRefresh(const QList<Currency> &) override { co_return false; }
    QCoro::Task<std::optional<QList<Currency>>> loadFromAPI() override { co_return std::nullopt; }
    QWidget *buildItem(const Currency &item, int index) override;

private:
    std::function<void(const Currency &)> m_onChoose;
};
