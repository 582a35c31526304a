#pragma once
#include "ui/home_page/HomeState.h"

#include <QObject>
#include <QString>

// State holders of the settings that other screens watch, one per user id ("" while nobody is
// logged in): the multi-currency switch and the base currency code. The current user's holders
// follow the stored values, also when the server's configuration changes them.
namespace settings_page {

class TextHolder : public QObject {
    Q_OBJECT
public:
    explicit TextHolder(const QString &value, QObject *parent = nullptr) : QObject(parent), m_value(value) {}
    QString value() const { return m_value; }
    void setValue(const QString &v)
    {
        if (v == m_value)
            return;
        m_value = v;
        emit changed();
    }
signals:
    void changed();

private:
    QString m_value;
};

// Starts from UserApiConfigs.isMultiCurrencyOpen of that user.
home_page::SwitchHolder *multiCurrencyProvider(const QString &uid);
// Starts from UserApiConfigs.getBaseCurrency ("CNY" when unset).
TextHolder *baseCurrencyProvider(const QString &uid);
void resetForTest();

} // namespace settings_page
