/*
 * Builds the sheet that edits a bill's flag bits, and hands the outcome to a callback instead of
 * saving the bill itself. Clicks change m_flag or m_featureOn first, and refresh() then copies
 * that state into the boxes and the switch, so the widgets are never the source of truth.
 * Confirming closes the sheet and reports the pair. Switching the feature off goes through a
 * question first; a yes stores the setting, starts a detached upload and then confirms with the
 * feature off.
 */
#include "ui/billflag/BillFlagDialog.h"

#include "core/HelpSite.h"
#include "core/async/Detach.h"
#include "core/config/UserApiConfigs.h"
#include "core/network/api/UserAPI.h"
#include "texts/S.h"
#include "ui/base/WebPage.h"
#include "ui/base/Overlay.h"
#include "ui/bill/EditorData.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/OptionRows.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "utils/logger.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// The server keeps the switch too; its answer does not matter here (the request layer toasts
// a failure).
QCoro::Task<> uploadSwitchOff(QString uid)
{
    // The id is a by-value parameter, so the coroutine frame owns it and the upload can finish
    // after the dialog is gone.
    co_await UserAPI().updateConfig(uid, QStringLiteral("{\"billflag\":false}"));
}
} // namespace

BillFlagDialog::BillFlagDialog(int flag, int billType, OnResult onResult, QWidget *parent)
    : QWidget(parent), m_flag(flag), m_billType(billType), m_onResult(std::move(onResult))
{
    const Theme &t = AppTheme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    auto *title = new QLabel(S::bill_flag_title());
    title->setFont(t.appBarTitle.font());
    header->addWidget(title, 1);
    m_switch = new KLSwitchWidget(true);
    m_switch->setAccessibleName(S::bill_flag_title());
    connect(m_switch, &QAbstractButton::clicked, this, [this] { _onClose(); });
    header->addWidget(m_switch);
    col->addLayout(header);

    m_notCount = new QCheckBox(S::bill_flag_not_count());
    m_notCount->setContentsMargins(16, 8, 16, 8);
    // clicked fires for user clicks but not for setChecked(), so refresh() can set the boxes
    // without calling back into _toggleFlag().
    connect(m_notCount, &QCheckBox::clicked, this, [this] { _toggleFlag(1); });
    auto *row1 = new QHBoxLayout;
    row1->setContentsMargins(16, 6, 16, 6);
    row1->addWidget(m_notCount);
    col->addLayout(row1);
    // For bill type 1 m_notBudget stays null, and bit 2 passes through untouched: a flag of 3 with
    // the first box cleared is reported as 2.
    if (billType != 1) {
        m_notBudget = new QCheckBox(S::bill_flag_not_budget());
        connect(m_notBudget, &QCheckBox::clicked, this, [this] { _toggleFlag(2); });
        auto *row2 = new QHBoxLayout;
        row2->setContentsMargins(16, 6, 16, 6);
        row2->addWidget(m_notBudget);
        col->addLayout(row2);
    }
    auto *confirm = new KitButton(S::common_confirm());
    confirm->setMinHeight(44);
    connect(confirm, &KitButton::activated, this, [this] { _onConfirm(); });
    auto *confirmRow = new QHBoxLayout;
    confirmRow->setContentsMargins(12, 12, 12, 12);
    confirmRow->addWidget(confirm);
    col->addLayout(confirmRow);
    // The text is escaped because the label renders it as HTML; the "#" target is only there to
    // make linkActivated fire.
    auto *guide = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(S::bill_flag_guide().toHtmlEscaped()));
    guide->setAlignment(Qt::AlignCenter);
    guide->setContentsMargins(24, 24, 24, 24);
    guide->setObjectName(QStringLiteral("flagGuide"));
    connect(guide, &QLabel::linkActivated, this, [this] { _onGuide(); });
    col->addWidget(guide);
    // Without a help site there is nothing to open.
    guide->setVisible(!help_site::site().isEmpty());
    refresh();
}

void BillFlagDialog::refresh()
{
    m_notCount->setChecked(m_flag & 1);
    if (m_notBudget)
        m_notBudget->setChecked(m_flag & 2);
    m_switch->setChecked(m_featureOn);
    m_switch->update();
}

// The bit is flipped with XOR, so the other one survives: 1 with bit 2 gives 3, and 3 with bit 1
// gives 2. While the feature is off the flag stays as it is, and refresh() undoes the tick the box
// gave itself on the click.
void BillFlagDialog::_toggleFlag(int bit)
{
    if (m_featureOn)
        m_flag ^= bit;
    refresh();
}

void BillFlagDialog::_onConfirm()
{
    // Result and callback are copied to locals before the overlay closes, so the call below does
    // not need the dialog to exist any more. With the feature off the flag is reported as 0,
    // whatever was ticked.
    const bool on = m_featureOn;
    const int flag = on ? m_flag : 0;
    OnResult cb = m_onResult;
    closeOverlayOf(this);
    if (cb)
        cb(on, flag);
}

void BillFlagDialog::_onClose()
{
    m_featureOn = !m_featureOn;
    refresh();
    if (m_featureOn)
        return;
    QPointer<BillFlagDialog> self(this);
    platform_utils::DialogReactArgs args;
    args.themeColor = AppTheme::current().errorColor;
    args.confirmCallback = [self] {
        if (!self)
            return;
        // The question's close (just before) put the switch back on; only this answer turns it off.
        self->m_featureOn = false;
        // The order matters: _updateApiConfig() does nothing unless m_featureOn is already false,
        // and _onConfirm() comes last because it closes the dialog.
        self->_updateApiConfig();
        self->_onConfirm();
    };
    Overlay *question =
        platform_utils::showDialogReact(this, S::common_tips(), S::bill_flag_close_hint(), args);
    // However the question goes away (cancel, a tap outside, Esc) the feature stays on; the
    // buttons close it before their callbacks run, so confirming still turns it off.
    connect(question, &Overlay::closed, this, [this] {
        m_featureOn = true;
        refresh();
    });
}

void BillFlagDialog::_updateApiConfig()
{
    if (m_featureOn)
        return;
    UserApiConfigs::updateUserSwitch(QStringLiteral("billflag"), 0);
    async::startDetached(uploadSwitchOff(editor_data::userId()), "billflag config upload");
}

void BillFlagDialog::_onGuide()
{
    const QString page = help_site::url(QStringLiteral("/ji-zhang-jie-mian/not_include.html"));
    if (page.isEmpty())
        return;
    base::openWebPage(this, S::bill_flag_title(), page);
}
