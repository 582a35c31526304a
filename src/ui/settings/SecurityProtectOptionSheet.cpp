/*
 * Keeps the app lock as one number: -1 is no lock, 1 biometrics, 2 the PIN, 3 both. The toggles
 * work out the next number, after a passed check or a newly set PIN when a method is switched on,
 * and hand it to store(). That saves it and runs afterStore(), which reads the type back, redraws
 * the rows and sends the change event. The toggles call m_onChanged themselves, after the save, so
 * that it receives the stored type.
 */
#include "ui/settings/SecurityProtectOptionSheet.h"

#include "core/async/Detach.h"
#include "core/auth/LocalAuth.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "texts/S.h"
#include "ui/auth/LocalAuthCodeSetWidget.h"
#include "ui/base/Overlay.h"
#include "ui/common/LayoutClear.h"
#include "ui/common/StyledLabel.h"
#include "ui/settings/SettingRows.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/sheet/ListSheet.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

SecurityProtectOptionSheet::SecurityProtectOptionSheet(std::function<void(int)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("SecurityProtectOptionSheet"));
    m_type = local_auth::getSecurityProtectType();
    const Theme &t = AppTheme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *header = new QWidget(this);
    auto *hl = new QVBoxLayout(header);
    hl->setContentsMargins(16, 12, 16, 12);
    auto *title = new QLabel(S::security_protect_title(), header);
    title->setFont(t.bodyMedium.withSize(18).withWeight(600).font());
    hl->addWidget(title);
    auto *hint = new StyledLabel(S::security_protect_by_both_hint(), roles::hint, header);
    hint->setWordWrap(true);
    hl->addWidget(hint);
    col->addWidget(header);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    col->addLayout(m_rows);
    redraw();
}

void SecurityProtectOptionSheet::redraw()
{
    // The rows are built with fixed values, so a change of m_type shows only once they are made
    // anew.
    base::clearLayout(m_rows);
    // Without biometric support this row is left out, and a stored type 3 then shows just the PIN
    // switch, turned on.
    if (local_auth::isSecurityBioSupported())
        m_rows->addWidget(setting_rows::switchRow(QStringLiteral("bioRow"), S::security_protect_by_bio(), QString(),
                                                  m_type == 1 || m_type == 3, [this] { toggleBio(); }, this));
    m_rows->addWidget(setting_rows::switchRow(QStringLiteral("codeRow"), S::security_protect_by_code(), QString(),
                                              m_type == 2 || m_type == 3, [this] { toggleCode(); }, this));
    OptionItem::Options none;
    none.title = S::security_protect_by_none();
    none.onTap = [this] { clearAuth(); };
    none.lastInGroup = true;
    auto *noneRow = new OptionItem(none, this);
    noneRow->setObjectName(QStringLiteral("noneRow"));
    m_rows->addWidget(noneRow);
}

void SecurityProtectOptionSheet::store(int type, const std::optional<QString> &code, std::function<void()> then)
{
    QPointer<SecurityProtectOptionSheet> self(this);
    // The lambda captures nothing: its arguments are copied into the coroutine and outlive the
    // suspension, while captures would vanish with the temporary lambda.
    async::startDetached(
        [](QPointer<SecurityProtectOptionSheet> self, int type, std::optional<QString> code,
           std::function<void()> then) -> QCoro::Task<> {
            co_await local_auth::saveSecurityType(type, code);
            if (!self)
                co_return;
            self->afterStore(type);
            if (then)
                then();
        }(self, type, code, std::move(then)),
        "save lock");
}

void SecurityProtectOptionSheet::afterStore(int type)
{
    // The store may refuse a type (biometric only without biometrics): show and report what it
    // holds, so the settings row never claims a lock that is not there.
    m_type = local_auth::getSecurityProtectType();
    // For example, both methods are on (3), biometrics are no longer supported and the PIN is
    // switched off: 1 is asked for, and the store keeps something else.
    if (type == 1 && m_type != 1 && !local_auth::isSecurityBioSupported()) {
        // Nothing is left of the lock that this device can check: turn it off altogether.
        async::startDetached(local_auth::saveSecurityType(-1), "save lock");
        m_type = -1;
    }
    redraw();
    EventBus::instance().sendEvent(local_auth::kTypeChangedEvent, m_type);
}

void SecurityProtectOptionSheet::toggleBio()
{
    if (m_type == 1 || m_type == 3) {
        // Only the biometric half goes: 3 becomes 2 and keeps the PIN, while 1 becomes -1.
        store(m_type == 3 ? 2 : -1);
        if (m_onChanged)
            m_onChanged(m_type);
        return;
    }
    QPointer<SecurityProtectOptionSheet> self(this);
    async::startDetached(
        [](QPointer<SecurityProtectOptionSheet> self) -> QCoro::Task<> {
            const int r = co_await local_auth::showBioAuth(local_auth::ToastPosition::Centre);
            // The sheet may be gone by the time the check ends, and an answer other than 1 leaves
            // the lock as it was.
            if (!self || r != 1)
                co_return;
            // The type is read after the check, so a change made while it ran is taken into
            // account.
            self->store(self->m_type == 2 ? 3 : 1);
            functions::toast(S::security_protect_opened());
            if (self->m_onChanged)
                self->m_onChanged(self->m_type);
        }(self),
        "bio on");
}

void SecurityProtectOptionSheet::toggleCode()
{
    if (m_type == 2 || m_type == 3) {
        // The mirror of toggleBio(): 3 becomes 1, 2 becomes -1.
        store(m_type == 3 ? 1 : -1);
        if (m_onChanged)
            m_onChanged(m_type);
        return;
    }
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("pinSetSheet"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 12);
    QPointer<SecurityProtectOptionSheet> self(this);
    auto *setter = new LocalAuthCodeSetWidget([self, content](const QString &pin) {
        // The PIN sheet closes even when the option sheet behind it no longer exists; only the
        // storing needs that one.
        closeOverlayOf(content);
        if (!self)
            return;
        // A PIN added to biometrics (1) gives 3, otherwise 2. The toast and the report wait in the
        // callback because the PIN's record is still being made when store() returns.
        self->store(self->m_type == 1 ? 3 : 2, pin, [self] {
            functions::toast(S::security_protect_opened());
            if (self->m_onChanged)
                self->m_onChanged(self->m_type);
        });
    });
    col->addWidget(setter);
    auto *cancel = new KitButton(S::common_cancel(), KitButton::Kind::Text, content);
    cancel->setObjectName(QStringLiteral("pinSetCancel"));
    connect(cancel, &KitButton::activated, content, [content] { closeOverlayOf(content); });
    col->addWidget(cancel, 0, Qt::AlignHCenter);
    base::showSheet(this, content);
}

void SecurityProtectOptionSheet::clearAuth()
{
    if (m_type == -1) {
        closeOverlayOf(this);
        return;
    }
    store(-1);
    functions::toast(S::security_protect_closed());
    // Copied before the close, so that the report does not depend on this sheet outliving its
    // overlay.
    const auto cb = m_onChanged;
    closeOverlayOf(this);
    if (cb)
        cb(-1);
}
