/*
 * Shows the settings as one list that rebuild() makes anew after each change, instead of updating
 * single rows. A placeholder stands in until onStart() has read the stored values; the version
 * text and the QQ check arrive later and rebuild the list if they alter it. Some switches show
 * copies held in members, which readSwitches() refreshes, while others are read from their store
 * or holder during the build. The toggle methods therefore change what the row reads before they
 * rebuild, and holder signals rebuild the page for changes made elsewhere.
 */
#include "ui/settings/SettingsPage.h"

#include "account/AccountManager.h"
#include "core/async/Detach.h"
#include "core/auth/LocalAuth.h"
#include "core/config/UserApiConfigs.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/kv/KV.h"
#include "core/vibrate/vibrate.h"
#include "deploy_config.h"
#include "responsive/Responsive.h"
#include "texts/S.h"
#include "ui/base/DebugInfo.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/base/WebPage.h"
#include "ui/category/CategoryManagePage.h"
#include "ui/common/Decorations.h"
#include "ui/common/ScrollBody.h"
#include "ui/common/StyledLabel.h"
#include "ui/common/Tappable.h"
#include "ui/currency/CurrencyViews.h"
#include "ui/home_page/HomeHooks.h"
#include "ui/home_page/HomeState.h"
#include "ui/settings/SecurityProtectOptionSheet.h"
#include "ui/settings/SettingRows.h"
#include "ui/settings/SettingsHolders.h"
#include "ui/settings/SettingsSwitches.h"
#include "ui/theme/AppTheme.h"
#include "ui/theme/ThemeHelper.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/SmallViews.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "ui/widget/sheet/ListSheet.h"
#include "upgradekit/UpgradeInfoDialog.h"
#include "utils/DeviceUtils.h"
#include "core/PackageUtils.h"
#include "utils/date_utils.h"
#include "utils/money/KLMoneyFormatter.h"

#include <QCoroTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The marks of the app-lock row: a face outline (biometric) and a key outline (PIN), 16 px.
class LockMark : public QWidget {
public:
    LockMark(bool face, QWidget *parent = nullptr) : QWidget(parent), m_face(face)
    {
        setFixedSize(16, 16);
        setObjectName(face ? QStringLiteral("markFace") : QStringLiteral("markPin"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppTheme::current().hintColor, 1.4));
        // The outline keeps 1.5 px from the edges, so the 1.4 px pen, which reaches 0.7 px to each
        // side, is not clipped by the 16 px widget.
        const QRectF r(1.5, 1.5, 13, 13);
        if (m_face) {
            p.drawRoundedRect(r, 3, 3);
            p.drawPoint(QPointF(5.5, 6.5));
            p.drawPoint(QPointF(10.5, 6.5));
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock:
            // from 200 over 140 degrees runs along the bottom to 340, which draws the smile.
            p.drawArc(QRectF(5, 7, 6, 4), 200 * 16, 140 * 16);
        } else {
            p.drawRoundedRect(QRectF(3, 7, 10, 7.5), 1.5, 1.5);
            // From 0 over 180 degrees is the upper half of the ellipse, a bow above the body.
            p.drawArc(QRectF(5, 2, 6, 8), 0, 180 * 16);
        }
    }

private:
    bool m_face;
};

// A centred small text that copies on tap.
class TapLabel : public Tappable<QLabel, false> {
public:
    TapLabel(const QString &text, std::function<void()> onTap, QWidget *parent)
        : Tappable(std::move(onTap), text, parent)
    {
        setAlignment(Qt::AlignCenter);
    }
};

// Title and divider share one box, so the page's column holds a single widget that is not an
// OptionItem; rebuild() relies on this to find where a card ends.
QWidget *sectionHeader(const QString &title, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new OptionGroup(title, nullptr, box));
    col->addWidget(new Divider(Qt::Horizontal, box));
    return box;
}
} // namespace

SettingsPage::SettingsPage(QWidget *parent)
    : BasePage(parent)
    , m_col(new QVBoxLayout(this))
    , m_qq(std::make_unique<QQGroupHandler>())
{
    setObjectName(QStringLiteral("SettingsPage"));
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(0);
    // Until the stored values are read, only the light placeholder shows.
    auto *lazy = new LazyLoadEmptyPage(S::settings_title(), !Responsive::isMobile(this), this);
    m_lazy = lazy;
    m_col->addWidget(lazy);
}

SettingsPage::~SettingsPage() = default;

page_events::EventMap SettingsPage::initEventBus()
{
    // The page may stay open over a login or logout (the desktop layout keeps it): the switches
    // then are the next session's, and a tap must turn over the value that is stored.
    return {{events::kAccountChange, [this](const QVariant &) {
                 // Before the first load there is nothing to refresh: the timer in onStart() will
                 // read the new account's values anyway.
                 if (!m_prefsLoaded)
                     return;
                 readSwitches();
                 rebuild();
             }}};
}

void SettingsPage::onStart()
{
    // The timer is bound to the page, so it does not fire once the page is destroyed.
    // m_prefsLoaded is set before the list is built, which lets the other triggers rebuild from
    // then on.
    QTimer::singleShot(250, this, [this] {
        readSwitches();
        m_prefsLoaded = true;
        rebuild();
    });
    async::startDetached(_loadVersion(), "settings version");
}

// Refreshes every switch copy that rebuild() shows from a member. A new member of this kind has to
// be read here too, or it would keep the former account's value after a login or logout.
void SettingsPage::readSwitches()
{
    m_billTimeOpen = UserApiConfigs::isBillTimeOpen();
    m_billImageOpen = UserApiConfigs::isBillImageOpen();
    m_billFlagOpen = UserApiConfigs::isBillFlagOpen();
    m_couponOpen = UserApiConfigs::isCouponOpen();
    m_expandSubList = UserApiConfigs::isExpandSubList();
    loadPrefs();
}

void SettingsPage::loadPrefs()
{
    // The key and the default must agree with toggleQuickOpen(), which writes this value.
    m_quickOpen = KV::getUserBool(QStringLiteral("isQuickOpen"), false);
    m_securityType = local_auth::getSecurityProtectType();
}

QCoro::Task<> SettingsPage::_loadVersion()
{
    // The page can be closed during either wait below, so the pointer is tested after each one
    // before a member is touched.
    QPointer<SettingsPage> self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(250));
    if (!self)
        co_return;
    const PackageInfo info = co_await PackageUtils::getPackageInfoCompat();
    if (!self)
        co_return;
    // Version "2.4.0" with build number "57" gives "2.4.0-57". Without a version m_version stays
    // unset and the row shows no value.
    if (!info.version.isEmpty())
        m_version = info.version + QLatin1Char('-') + info.buildNumber;
    // If the version arrives before the stored values, no rebuild is needed here: the first build
    // picks up m_version.
    if (m_prefsLoaded)
        rebuild();
}

QCoro::Task<> SettingsPage::_initQQ()
{
    QPointer<SettingsPage> self(this);
    // The new handler stays local until it is initialised, so m_qq goes on holding the former one
    // during the wait.
    auto handler = std::make_unique<QQGroupHandler>();
    co_await handler->init();
    if (!self)
        co_return;
    const bool enabled = handler->isEnabled();
    m_qq = std::move(handler);
    // rebuild() starts this check again, so rebuilding only on a changed answer is what ends the
    // cycle: the second run finds the same answer and stops.
    if (enabled != m_qqEnabled) {
        m_qqEnabled = enabled;
        rebuild();
    }
}

QString SettingsPage::getDeviceInfo() const
{
    const QWidget *w = window();
    const qreal dpr = w->devicePixelRatioF();
    const int lw = w->width(), lh = w->height();
    // The pixel size is the logical size times the scale, with the fraction dropped: 1281x801 at
    // 1.25 gives "logic=1281x801 pixel=1601x1001".
    return QStringLiteral("logic=%1x%2 pixel=%3x%4").arg(lw).arg(lh).arg(qint64(lw * dpr)).arg(qint64(lh * dpr));
}

// Replaces the whole list but keeps the bar and the scroll area, which are made on the first call
// only. The members and stores must already hold the new values, since the rows take them while
// they are built.
void SettingsPage::rebuild()
{
    if (m_lazy) {
        m_lazy->deleteLater();
        m_lazy = nullptr;
    }
    int scrollPos = 0;
    // m_bar doubles as the sign of the first build; later builds have a scroll position to carry
    // over, which must be read before the old list goes.
    if (!m_bar) {
        m_scroll = new QScrollArea(this);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        // The rows wrap their texts to the width; the list scrolls up and down only.
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        KLAppBar::Options bar;
        bar.title = S::settings_title();
        bar.withDivider = true;
        bar.centerTitle = !Responsive::isMobile(this);
        bar.scrollToTopTarget = m_scroll;
        m_bar = new KLAppBar(bar, this);
        m_col->addWidget(m_bar);
        m_col->addWidget(m_scroll, 1);
    } else {
        scrollPos = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    }
    // The new list is the context object of the holder connections below, so they end with it and
    // earlier lists do not add further rebuilds.
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("settingsList"));
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(12, 12, 12, 0);
    col->setSpacing(0);
    AccountManager &am = AccountManager::instance();
    // Login and user id are read once, so all the rows of one build agree on the account; a change
    // of account triggers a new build.
    const bool login = am.isLoggedIn();
    const QString uid = am.userId();
    using namespace setting_rows;

    // 1 theme
    col->addWidget(arrowRow(QStringLiteral("themeRow"), S::title_theme(), settings_switches::themeName(), [this] {
        vibrate::vibrate_click();
        showThemeOption();
    }, list));
    // 2-4 currency
    if (login) {
        col->addWidget(sectionHeader(S::group_currency(), list));
        home_page::SwitchHolder *multiHolder = settings_page::multiCurrencyProvider(uid);
        const bool multi = multiHolder->value();
        col->addWidget(switchRow(QStringLiteral("multiCurrencyRow"), S::multiple_currency_title(),
                                 S::currency_switch_hint(), multi, [this] { toggleMultiCurrency(); }, list));
        // The switch changes here, and with the server's configuration while the page is open.
        connect(multiHolder, &home_page::SwitchHolder::changed, list, [this] { rebuild(); });
        // With several currencies on, a row shows the base code and opens the management page;
        // with them off, the base currency view takes its place.
        if (multi) {
            settings_page::TextHolder *base = settings_page::baseCurrencyProvider(uid);
            col->addWidget(arrowRow(
                QStringLiteral("currencyManageRow"), S::currency_manage_title(), base->value(),
                [this] {
                    base::gotoPage(this, home_hooks::makePage(QStringLiteral("currency_manage"),
                                                              S::currency_manage_title()));
                },
                list));
            // The code changes on the currency list page, which opens from here; this row follows.
            connect(base, &settings_page::TextHolder::changed, list, [this] { rebuild(); });
        } else {
            col->addWidget(new BaseCurrencyWidget(false, list));
        }
    }
    // 5-11 functions
    col->addWidget(sectionHeader(S::group_functions_options(), list));
    if (login) {
        col->addWidget(switchRow(QStringLiteral("assetRow"), S::asset_title(), S::asset_switch_hint(),
                                 home_page::assetSwitchProvider()->value(), [this] { toggleAsset(); }, list));
        col->addWidget(switchRow(QStringLiteral("baoxiaoRow"), S::baoxiao(), S::baoxiao_switch_hint(),
                                 home_page::baoxiaoSwitchProvider()->value(), [this] { toggleBaoxiao(); }, list));
        // The server's configuration may turn them over while the page is open.
        for (home_page::SwitchHolder *h :
             {home_page::assetSwitchProvider(), home_page::baoxiaoSwitchProvider()})
            connect(h, &home_page::SwitchHolder::changed, list, [this] { rebuild(); });
    }
    col->addWidget(switchRow(QStringLiteral("billTimeRow"), S::bill_time(), S::bill_time_switch_hint(), m_billTimeOpen,
                             [this] { toggleBillTime(); }, list));
    col->addWidget(switchRow(QStringLiteral("billImageRow"), S::bill_image_title(), S::bill_image_hint(),
                             m_billImageOpen, [this] { toggleBillImage(); }, list));
    col->addWidget(switchRow(QStringLiteral("billFlagRow"), S::bill_flag_title(), S::bill_flag_hint(), m_billFlagOpen,
                             [this] { toggleBillFlag(); }, list));
    col->addWidget(switchRow(QStringLiteral("couponRow"), S::coupon(), S::coupon_hint_settings(), m_couponOpen,
                             [this] { toggleCoupon(); }, list));
    // 12-20 personal
    col->addWidget(sectionHeader(S::group_title_custom(), list));
    col->addWidget(switchRow(QStringLiteral("quickOpenRow"), S::quick_open_title(), S::quick_open_hint(), m_quickOpen,
                             [this] { toggleQuickOpen(); }, list));
    if (login) {
        const QString sample = date_utils::formatMoney(123456.78, -1, QString(), 2, false, true);
        col->addWidget(switchRow(QStringLiteral("thousandsRow"), S::thousands_switch(),
                                 S::thousands_switch_hint() + QLatin1Char(' ') + sample,
                                 UserApiConfigs::isThousandsEnabled(), [this] { toggleThousands(); }, list));
    }
    // Needs a device that can vibrate, and is left out on tablet layouts even then.
    if (DeviceUtils::supportVibrate() && !Responsive::isTablet(this))
        col->addWidget(switchRow(QStringLiteral("vibrateRow"), S::vibrate_switch(), QString(),
                                 LocalConfigs::isVibrateOn(), [this] { toggleVibrate(); }, list));
    if (login)
        col->addWidget(switchRow(QStringLiteral("expandSubListRow"), S::settings_expand_sub_list(),
                                 S::settings_expand_sub_list_hint(), m_expandSubList,
                                 [this] { toggleExpandSubList(); }, list));
    col->addWidget(switchRow(QStringLiteral("budgetEntryRow"), S::main_budget_entry(), QString(),
                             settings_switches::budgetEntry(), [this] { toggleBudgetEntry(); }, list));
    // Any type other than -1 counts as switched on.
    col->addWidget(switchRow(QStringLiteral("weeklyRow"), S::weekly_stat_title_setting(), QString(),
                             settings_switches::weeklyEntryType() != -1, [this] { toggleWeeklyStatEntry(); }, list));
    QList<QWidget *> marks;
    // Type 3 passes both tests and gets both marks, the face first; -1 gets none. The marks have
    // no parent until arrowRow() takes them in.
    if (m_securityType == 1 || m_securityType == 3)
        marks << new LockMark(true);
    if (m_securityType == 2 || m_securityType == 3)
        marks << new LockMark(false);
    col->addWidget(arrowRow(QStringLiteral("securityRow"), S::security_protect_title(), QString(),
                            [this] { showSecurityProtectSheet(); }, list, marks));
    col->addWidget(arrowRow(QStringLiteral("moneyColorRow"), S::money_color_title(),
                            UserApiConfigs::getMoneyColorFlag() ? S::money_color_red_spend() : S::money_color_green_spend(),
                            [this] {
                                vibrate::vibrate_click();
                                switchMoneyColor();
                            }, list));
    // 21-25 data
    col->addWidget(sectionHeader(S::group_title_data_option(), list));
    // Import, export and category management stay visible without a login, so they check for one
    // when tapped. The row for clearing a book is built only for a logged-in user and opens its
    // page directly.
    col->addWidget(arrowRow(QStringLiteral("importRow"), S::import_title(), QString(), [this] {
        if (AccountManager::instance().checkLogin(S::import_not_login_tips()))
            base::gotoPage(this, home_hooks::makePage(QStringLiteral("import"), S::import_title()));
    }, list));
    col->addWidget(arrowRow(QStringLiteral("exportRow"), S::export_title(), QString(), [this] {
        if (AccountManager::instance().checkLogin(S::export_not_login_tips()))
            base::gotoPage(this, home_hooks::makePage(QStringLiteral("export"), S::export_title()));
    }, list));
    if (login)
        col->addWidget(arrowRow(QStringLiteral("clearBookRow"), S::book_clear_title(), QString(), [this] {
            base::gotoPage(this, home_hooks::makePage(QStringLiteral("clear_book"), S::book_clear_title()));
        }, list));
    col->addWidget(arrowRow(QStringLiteral("categoryRow"), S::category_manage(), QString(), [this] {
        // When the current book itself is not available, one made from its id alone stands in.
        if (AccountManager::instance().checkLogin())
            CategoryManagePage::open(this, 0,
                                     home_hooks::currentBook().value_or(Book(home_hooks::currentBookId())));
    }, list));
    // 26-31 about
    col->addWidget(sectionHeader(S::group_title_about(), list));
    col->addWidget(arrowRow(QStringLiteral("userGuideRow"), S::app_user_guide(), QString(), [this] {
        base::openWebPage(this, S::app_user_guide(), QString::fromUtf8(deploy::kUserGuideUrl));
    }, list));
    if (m_qqEnabled)
        col->addWidget(arrowRow(QStringLiteral("qqGroupRow"), S::app_beta_qq(), QString(), [this] {
            async::startDetached([](QQGroupHandler *h, QPointer<SettingsPage> page) -> QCoro::Task<> {
                co_await h->joinQQGroup(page);
            }(m_qq.get(), this), "qq group");
        }, list));
    // Until _loadVersion() has a result the text is empty, and arrowRow() then leaves the value
    // label out.
    auto *versionRow = arrowRow(QStringLiteral("versionRow"), S::app_version_history(), m_version.value_or(QString()),
                                [this] { base::showSheet(this, new UpgradeInfoDialog); }, list);
    col->addWidget(versionRow);
    // The tap measures the window again, so the copied text is the size at that moment, without
    // the label's prefix.
    auto *device = new TapLabel(QStringLiteral("DeviceInfo ") + getDeviceInfo(), [this] {
        functions::copyToClipboard(getDeviceInfo(), QStringLiteral("分辨率信息已复制"));
    }, list);
    device->setObjectName(QStringLiteral("deviceLine"));
    device->setFont(AppTheme::current().bodySmall.font());
    col->addSpacing(24);
    col->addWidget(device);
    col->addSpacing(24);
    if (debug_info::showDebugInfo()) {
        auto *dbg = new QLabel(KLMoneyFormatter::debugInfo(), list);
        dbg->setObjectName(QStringLiteral("debugLine"));
        dbg->setWordWrap(true);
        col->addWidget(dbg);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading its rows.
    col->addStretch(1);
    // Rows come and go with the switches: a row closes its card (rounded bottom, no line) when
    // anything but another row follows it.
    for (int i = 0; i < col->count(); ++i) {
        // Spacers have no widget and headers are not rows, so both are skipped here, and as the
        // next item both end a card. The version row, for one, is followed by a spacing and closes
        // its card. This has to run after the last row is added.
        auto *row = qobject_cast<OptionItem *>(col->itemAt(i)->widget());
        if (!row)
            continue;
        QWidget *next = i + 1 < col->count() ? col->itemAt(i + 1)->widget() : nullptr;
        // The base currency view starts with its own row, which closes the card.
        row->setLastInGroup(!qobject_cast<OptionItem *>(next) && !qobject_cast<BaseCurrencyWidget *>(next));
    }

    base::replaceScrollBody(m_scroll, list);
    m_list = list;
    // The new list has not been laid out yet, so its scroll range may still be too short and would
    // cut the old position; the zero timer sets it on a later pass of the event loop.
    if (scrollPos > 0)
        QTimer::singleShot(0, m_scroll, [s = QPointer<QScrollArea>(m_scroll), scrollPos] {
            if (s)
                s->verticalScrollBar()->setValue(scrollPos);
        });
    // Runs after every build, so the QQ row follows the configuration as it is then.
    async::startDetached(_initQQ(), "qq init");
}

// Flips a switch whose shown value is a member. A refused login returns false before anything
// changes. The list is rebuilt before the value is stored, which works because the row reads the
// member and not the store.
bool SettingsPage::toggleLocal(bool &field, const QString &key)
{
    vibrate::vibrate_click();
    if (!AccountManager::instance().checkLogin())
        return false;
    field = !field;
    rebuild();
    settings_switches::onUpdateSwitch(key, std::nullopt, field);
    return true;
}

// Each of these pairs a member with the key it is stored under; a mixed-up pair would save one
// switch's value as another's.
void SettingsPage::toggleCoupon() { toggleLocal(m_couponOpen, QStringLiteral("couponon")); }
void SettingsPage::toggleBillTime() { toggleLocal(m_billTimeOpen, QStringLiteral("billtimeon")); }
void SettingsPage::toggleBillFlag() { toggleLocal(m_billFlagOpen, QStringLiteral("billflag")); }
void SettingsPage::toggleBillImage() { toggleLocal(m_billImageOpen, QStringLiteral("billimageon")); }

void SettingsPage::toggleExpandSubList()
{
    vibrate::vibrate_click();
    if (!AccountManager::instance().checkLogin())
        return;
    // Follows the same order as toggleLocal(), but this setting has its own update call instead of
    // a key.
    m_expandSubList = !m_expandSubList;
    rebuild();
    UserApiConfigs::updateExpandSubList(m_expandSubList);
}

void SettingsPage::toggleQuickOpen()
{
    // No login is asked for here, and the value is saved in the user's key-value store.
    vibrate::vibrate_click();
    m_quickOpen = !m_quickOpen;
    rebuild();
    KV::saveUserBool(QStringLiteral("isQuickOpen"), m_quickOpen);
}

void SettingsPage::toggleVibrate()
{
    // The click goes out while the old setting is still in force, before it is turned over.
    vibrate::vibrate_click();
    LocalConfigs::setVibrateOn(!LocalConfigs::isVibrateOn());
    rebuild();
}

void SettingsPage::toggleMultiCurrency()
{
    // There is no rebuild() here: the holder's changed signal, connected while the list was built,
    // brings the new value to the page.
    vibrate::vibrate_click();
    if (!AccountManager::instance().checkLogin())
        return;
    // The page follows the holder.
    settings_switches::setMultiCurrency(
        !settings_page::multiCurrencyProvider(AccountManager::instance().userId())->value());
}

void SettingsPage::toggleThousands()
{
    vibrate::vibrate_click();
    if (!AccountManager::instance().checkLogin())
        return;
    // Stored before the rebuild, the reverse of toggleLocal(), because the row reads this value
    // from the store; rebuilding first would show the old state.
    settings_switches::setThousands(!UserApiConfigs::isThousandsEnabled());
    rebuild();
}

void SettingsPage::toggleAsset()
{
    vibrate::vibrate_click();
    if (!AccountManager::instance().checkLogin())
        return;
    // The new value is derived from the same holder the row shows, so a tap turns over what the
    // user sees.
    settings_switches::setAsset(!home_page::assetSwitchProvider()->value());
    rebuild();
}

void SettingsPage::toggleBaoxiao()
{
    vibrate::vibrate_click();
    if (!AccountManager::instance().checkLogin())
        return;
    settings_switches::setBaoxiao(!home_page::baoxiaoSwitchProvider()->value());
    rebuild();
}

void SettingsPage::toggleBudgetEntry()
{
    vibrate::vibrate_click();
    if (!AccountManager::instance().checkLogin())
        return;
    settings_switches::setBudgetEntry(!settings_switches::budgetEntry());
    rebuild();
}

void SettingsPage::toggleWeeklyStatEntry()
{
    vibrate::vibrate_click();
    // Off is -1, and switching on writes 1, whichever type was set before: 1 goes to -1 and the
    // next tap back to 1.
    settings_switches::setWeeklyEntryType(settings_switches::weeklyEntryType() == -1 ? 1 : -1);
    rebuild();
}

void SettingsPage::onSwitchColor(bool spendRed)
{
    settings_switches::setMoneyColor(spendRed);
    rebuild();
}

namespace {
void closeTopDialog(QWidget *context)
{
    // Only a dialog on top is dismissed; a sheet there stays open, and without a home window or an
    // overlay nothing happens.
    if (HomeWindow *w = HomeWindow::of(context))
        if (Overlay *o = w->topOverlay(); o && o->kind() == Overlay::Kind::Dialog)
            o->dismiss();
}
} // namespace

void SettingsPage::setTheme(const std::optional<QString> &id)
{
    closeTopDialog(this);
    // Applied before the rebuild, so the new rows take their fonts, colours and the theme's name
    // from the new choice. No id stands for the automatic theme.
    ThemeHelper::applyChoice(id);
    rebuild();
}

void SettingsPage::showThemeOption()
{
    base::showSimpleOptionDialog(this, S::title_theme(),
                                 {{S::theme_id_auto(), [this] { setTheme(std::nullopt); }},
                                  {S::theme_id_white(), [this] { setTheme(ThemeHelper::WHITE); }},
                                  {S::theme_id_dark(), [this] { setTheme(ThemeHelper::DARK_BLACK); }}});
}

void SettingsPage::switchMoneyColor()
{
    base::showSimpleOptionDialog(this, S::money_color_title(),
                                 {{S::money_color_red_spend(), [this] {
                                       // The option dialog goes first, so the list is rebuilt with
                                       // the choice already off the screen.
                                       closeTopDialog(this);
                                       onSwitchColor(true);
                                   }},
                                  {S::money_color_green_spend(), [this] {
                                       closeTopDialog(this);
                                       onSwitchColor(false);
                                   }}});
}

void SettingsPage::showSecurityProtectSheet()
{
    vibrate::vibrate_click();
    // The sheet reports through a callback that holds only a guarded pointer, since the page may
    // be gone when a report comes. The reported type replaces the copy from loadPrefs(), and the
    // rebuild redraws the marks from it.
    QPointer<SettingsPage> self(this);
    base::showSheet(this, new SecurityProtectOptionSheet([self](int type) {
        if (!self)
            return;
        self->m_securityType = type;
        self->rebuild();
    }));
}
