/*
 * Builds the dialog that asks whether a changed balance should be recorded as a correction, and
 * hands it to the home window as an overlay. The content is one column: title, message, the two
 * formatted amounts with an arrow between them, and a row of three buttons. The answer arrives
 * through the callback, not as a return value.
 */
#include "ui/asset/submit/submit_asset_utils.h"

#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "utils/date_utils.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace submit_asset_utils {

// The context widget serves to find the HomeWindow and goes along with the overlay. The amounts
// are shown as given: equal ones are not filtered out here, so the caller decides whether there is
// anything to ask.
void showDiffMoneyDialog(QWidget *context, double oldMoney, double newMoney, std::function<void(bool)> callback)
{
    const Theme &t = AppTheme::current();
    auto label = [](const QString &text, StyledLabel::Ink ink, int px, int weight = 0) {
        return new StyledLabel(text, StyledLabel::inked(px, std::move(ink), weight));
    };
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("diffMoneyDialog"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(12);
    auto *title = label(S::asset_money_diff_title(), inks::main, 16, 700);
    col->addWidget(title);
    auto *msg = label(S::asset_money_diff_msg(), inks::main, 14);
    msg->setWordWrap(true);
    col->addWidget(msg);
    auto *amounts = new QHBoxLayout;
    auto bold = [&](const QString &s) { return label(s, inks::main, 18, 700); };
    amounts->addStretch(1);
    amounts->addWidget(bold(date_utils::formatMoney(oldMoney)));
    amounts->addWidget(label(QStringLiteral("→"), inks::hint, 18));
    amounts->addWidget(bold(date_utils::formatMoney(newMoney)));
    amounts->addStretch(1);
    col->addLayout(amounts);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(KLDialogReact::buildCancelButton(content, S::common_cancel()), 1);
    auto *no = KLDialogReact::buildActionButton(S::asset_money_diff_no(), t.hintColor, Qt::white);
    no->setObjectName(QStringLiteral("diffNo"));
    auto *yes = KLDialogReact::buildActionButton(S::asset_money_diff_yes(), t.secondary, Qt::white);
    yes->setObjectName(QStringLiteral("diffYes"));
    // The lambda holds its own copy of callback because a click can come after this function's
    // arguments are gone. The close call precedes the callback, and an empty callback just closes
    // the dialog.
    QObject::connect(no, &KitButton::activated, content, [content, callback] {
        closeOverlayOf(content);
        if (callback)
            callback(false);
    });
    QObject::connect(yes, &KitButton::activated, content, [content, callback] {
        closeOverlayOf(content);
        if (callback)
            callback(true);
    });
    buttons->addWidget(no, 1);
    buttons->addWidget(yes, 1);
    col->addLayout(buttons);
    KLDialogReact::Options o;
    o.content = content;
    auto *dialog = new KLDialogReact(o);
    auto *overlay = new Overlay(Overlay::Kind::Dialog, dialog);
    if (HomeWindow *w = HomeWindow::of(context))
        w->showOverlay(overlay, context);
}

} // namespace submit_asset_utils
