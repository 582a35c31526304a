#pragma once
#include "ui/base/BasePage.h"
#include "ui/settings/QQGroupHandler.h"

#include <QCoroTask>
#include <QPointer>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class KLAppBar;
class LazyLoadEmptyPage;

// The settings of the user and the device, and the ways to the data pages and the about rows.
// The stored switch values are read 250 ms after the page is made (until then only the empty page
// with the title shows) and again at each login or logout.
class SettingsPage : public BasePage {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget *parent = nullptr);
    ~SettingsPage() override;

    bool isLoaded() const { return m_prefsLoaded; }
    QString version() const { return m_version.value_or(QString()); }
    // "logic=WxH pixel=PWxPH" of the window holding the page.
    QString getDeviceInfo() const;

    // The operations of the rows (tests drive them through the rows).
    void toggleCoupon();
    void toggleBillTime();
    void toggleBillFlag();
    void toggleBillImage();
    void toggleExpandSubList();
    void toggleQuickOpen();
    void toggleVibrate();
    void toggleMultiCurrency();
    void toggleThousands();
    void toggleAsset();
    void toggleBaoxiao();
    void toggleBudgetEntry();
    void toggleWeeklyStatEntry();
    void onSwitchColor(bool spendRed);
    void setTheme(const std::optional<QString> &id);

protected:
    page_events::EventMap initEventBus() override;
    void onStart() override;

private:
    // The stored switches the page holds, and loadPrefs.
    void readSwitches();
    void loadPrefs();
    void rebuild();
    void showThemeOption();
    void switchMoneyColor();
    void showSecurityProtectSheet();
    QCoro::Task<> _loadVersion();
    QCoro::Task<> _initQQ();
    bool toggleLocal(bool &field, const QString &key);

    QVBoxLayout *m_col;
    QPointer<QWidget> m_lazy;
    KLAppBar *m_bar = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    bool m_prefsLoaded = false;
    std::optional<QString> m_version;
    std::unique_ptr<QQGroupHandler> m_qq;
    bool m_qqEnabled = false;

    bool m_billTimeOpen = false;
    bool m_billImageOpen = true;
    bool m_billFlagOpen = true;
    bool m_couponOpen = true;
    bool m_quickOpen = false;
    bool m_expandSubList = true;
    int m_securityType = -1;
};
