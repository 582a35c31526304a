/*
 * Shows an offered version with its change lines and two buttons, ignore and download. show()
 * wraps the content in a dialog frame and an overlay and puts it on the home window of the given
 * context. Both buttons close the overlay; download then checks the address again and opens it.
 */
#include "upgradekit/UpgradeVersionDialog.h"

#include "core/functions.h"
#include "texts/S.h"
#include "ui/base/HomeWindow.h"
#include "ui/base/Overlay.h"
#include "ui/common/StyledLabel.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/dialog/KLDialogReact.h"
#include "upgradekit/UpgradeKit.h"
#include "utils/logger.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// Width the size hint is based on; the height follows from wrapping the texts at it.
constexpr int kNaturalWidth = 320;
}

// Keeps its own copy of the info, since download() needs the address long after the caller's
// object may be gone.
UpgradeVersionDialog::UpgradeVersionDialog(const UpgradeVersionInfo &info, QWidget *parent)
    : QWidget(parent)
    , m_info(info)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // An empty title in the version file falls back to the app's own wording.
    auto *title = new StyledLabel(info.title.isEmpty() ? S::upgrade_title() : info.title,
                                  [](const Theme &t) { return t.toolbarText; }, this);
    title->setObjectName(QStringLiteral("upgradeTitle"));
    title->setWordWrap(true);
    col->addWidget(title);

    // Name and build number joined by a dash: name "1.2.0" with code 120 shows as "1.2.0-120".
    auto *version = new StyledLabel(info.versionName + QLatin1Char('-') + QString::number(info.versionCode),
                                    roles::bodySmall, this);
    version->setObjectName(QStringLiteral("upgradeVersion"));
    col->addWidget(version);

    col->addSpacing(12);
    // A version file without change logs gives an empty list here, so the loop adds nothing and
    // only the spacings remain.
    for (const QString &line : info.changeLogs.value_or(QStringList())) {
        auto *l = new StyledLabel(line, roles::bodyMedium, this);
        l->setObjectName(QStringLiteral("upgradeChangeLine"));
        l->setWordWrap(true);
        l->setContentsMargins(0, 4, 0, 4);
        col->addWidget(l);
    }
    col->addSpacing(16);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    m_ignore = new KitButton(S::upgrade_ignore(), KitButton::Kind::Text, this);
    m_ignore->setObjectName(QStringLiteral("upgradeIgnore"));
    m_ignore->setTextColor(AppTheme::current().bodySmall.color);
    m_download = new KitButton(S::upgrade_download(), KitButton::Kind::Text, this);
    m_download->setObjectName(QStringLiteral("upgradeDownload"));
    m_download->setTextWeight(600);
    m_ignore->setPaddings(8, 6);
    m_download->setPaddings(8, 6);
    row->addWidget(m_ignore);
    // The stretch keeps the two buttons at opposite ends of the row.
    row->addStretch(1);
    row->addWidget(m_download);
    col->addLayout(row);

    connect(m_ignore, &KitButton::activated, this, [this] { closeOverlayOf(this); });
    connect(m_download, &KitButton::activated, this, &UpgradeVersionDialog::download);
    // The ignore button's colour was set from the theme as a plain value, so it must be set again
    // on every theme change. With this as context, the connection ends with the dialog.
    connect(AppTheme::instance(), &AppTheme::changed, this,
            [this] { m_ignore->setTextColor(AppTheme::current().bodySmall.color); });
}

void UpgradeVersionDialog::download()
{
    // Copied out of m_info before the close, because the dialog is on its way to deletion
    // afterwards. The local string is all the later steps need.
    const QString url = m_info.downloadUrl.trimmed();
    closeOverlayOf(this); // deletes this later; nothing below touches members
    // The address comes from a downloaded file: only an https page is handed to the browser.
    if (!UpgradeKit::isSafeDownloadUrl(url)) {
        logger::w(QStringLiteral("upgrade: download address refused (not https)"));
        return;
    }
    functions::openUrl(url);
}

QSize UpgradeVersionDialog::sizeHint() const { return {kNaturalWidth, heightForWidth(kNaturalWidth)}; }

// Valid only once the constructor has installed the layout. The wrapping labels make the height
// depend on the width; the other branch serves a layout in which nothing wraps.
int UpgradeVersionDialog::heightForWidth(int w) const
{
    QLayout *l = layout();
    return l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->totalSizeHint().height();
}

Overlay *UpgradeVersionDialog::show(QWidget *context, const UpgradeVersionInfo &info)
{
    KLDialogReact::Options o;
    // Created without a parent; the frame receives it through the options and the overlay receives
    // the frame.
    o.content = new UpgradeVersionDialog(info);
    auto *frame = new KLDialogReact(o);
    auto *overlay = new Overlay(Overlay::Kind::Dialog, frame);
    // A tap beside the dialog does not close it, so the user has to choose one of the buttons. Set
    // before the overlay is shown, so it holds from the first moment.
    overlay->setBarrierDismissible(false);
    if (HomeWindow *w = HomeWindow::of(context))
        w->showOverlay(overlay, context);
    else
        overlay->deleteLater();
    return overlay;
}
