#pragma once
#include "account/ITokenRefreshView.h"
#include "ui/base/BasePage.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class FloatingButtons;
class LoginTokenRefresher;
class MainBillListForMobile;
class KLRefreshButton;
class QStackedLayout;

// The navigation list of the home: the user header and one entry per page.
class MainLeftSide : public QWidget {
    Q_OBJECT
public:
    explicit MainLeftSide(std::function<void(const QString &)> onSwitch, bool drawerForm, QWidget *parent = nullptr);
    QString currentKey() const { return m_current; }
    QStringList entryKeys() const { return m_keys; }
    void onTabIndex(const QString &key);
    void rebuild();
    void setSwitchCallback(std::function<void(const QString &)> f) { m_onSwitch = std::move(f); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::function<void(const QString &)> m_onSwitch;
    bool m_drawer;
    QString m_current = QStringLiteral("bills");
    QStringList m_keys;
    QWidget *m_listHost;
    std::unique_ptr<class page_events::Registration> m_events;
};

// The phone home (portrait phone widths): month title, the bill list, the tab bar or the add
// button, and the drawer.
class HomePageForMobile : public QWidget {
    Q_OBJECT
public:
    explicit HomePageForMobile(QWidget *parent = nullptr);
    MainBillListForMobile *billList() const { return m_list; }
    int tabIndex() const { return m_tab; }
    void setTab(int index);
    void openDrawer();
    void closeDrawer();
    bool isDrawerOpen() const;
    bool hasFab() const;
    void switchPage(const QString &key);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void buildBar();
    void placeFloating();
    // Shows or drops the tab bar as the assets switch says.
    void followAssetSwitch();
    MainBillListForMobile *m_list;
    QWidget *m_barHost;
    QStackedLayout *m_pages;
    QWidget *m_tabBar = nullptr;
    QWidget *m_fab = nullptr;
    FloatingButtons *m_floating = nullptr;
    QWidget *m_drawer = nullptr;
    int m_tab = 0;
};

// The bills page of portrait tablets and landscape phones.
class HomePageForTablet : public QWidget {
    Q_OBJECT
public:
    explicit HomePageForTablet(QWidget *parent = nullptr);
    MainBillListForMobile *billList() const { return m_list; }

private:
    void placeFloating();
    MainBillListForMobile *m_list;
    QWidget *m_fab;
    FloatingButtons *m_floating;
};

// The home: the phone home on portrait phone widths, else the navigation column beside the page
// of the current page key.
class HomePage : public BasePage, public ITokenRefreshView {
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);
    ~HomePage() override;
    enum class Layout { Phone, PhoneLandscape, Tablet, Desktop, TokenRefresh };
    // The width of the navigation column of the tablet and desktop layouts.
    static constexpr int kNavWidth = 180;
    Layout currentLayout() const { return m_layout; }
    QString pageKey() const { return m_pageKey; }
    void switchPage(const QString &key);
    QWidget *rightPage() const { return m_right; }
    MainLeftSide *navigation() const { return m_nav; }
    HomePageForMobile *phoneHome() const { return m_phone; }
    int rebuildCount() const { return m_rebuilds; }
    LoginTokenRefresher *tokenRefresher() const { return m_refresher.get(); }
    // A refresh attempt ended: leave the token view when the token is back, else show its
    // failed form.
    void onRefreshFinished() override;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    Layout chooseLayout() const;
    void rebuild(bool force = false);
    QWidget *buildRightPage();
    QWidget *buildTokenView(QWidget *parent);
    void retryTokenRefresh();
    void logoutFromTokenView();
    bool wantsDesktopBills() const;
    void parkNav(MainLeftSide *nav);
    bool m_rightIsDesktop = false;
    Layout m_layout = Layout::TokenRefresh;
    bool m_built = false;
    QString m_pageKey = QStringLiteral("bills");
    QPointer<MainLeftSide> m_nav;
    QPointer<QWidget> m_right;
    QPointer<HomePageForMobile> m_phone;
    QWidget *m_content = nullptr;
    int m_rebuilds = 0;
    std::shared_ptr<LoginTokenRefresher> m_refresher;
    std::unique_ptr<class page_events::Registration> m_tokenEvents;
};
