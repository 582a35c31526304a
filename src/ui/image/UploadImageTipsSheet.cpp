#include "ui/image/UploadImageTipsSheet.h"

#include "deploy_config.h"
#include "texts/S.h"
#include "ui/base/Overlay.h"
#include "ui/base/WebPage.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/sheet/ListSheet.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

UploadImageTipsSheet::UploadImageTipsSheet(std::function<void()> onConfirm, QWidget *parent)
    : QWidget(parent), m_onConfirm(std::move(onConfirm))
{
    setObjectName(QStringLiteral("uploadTipsSheet"));
    const Theme &t = AppTheme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(0);
    auto *text = new QLabel(QStringLiteral("%1 <a href=\"policy\" style=\"color:%2\">%3</a>")
                                .arg(S::upload_image_tips().toHtmlEscaped(), t.secondary.name(),
                                     S::common_see_more().toHtmlEscaped()));
    text->setObjectName(QStringLiteral("uploadTipsText"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; %2 background: transparent;")
                            .arg(t.textMain.name(),
                                 FontConfigs::getFontWeightForSpan() > 0 ? QStringLiteral("font-weight: 700;") : QString()));
    connect(text, &QLabel::linkActivated, this, [this] { openPolicy(); });
    col->addWidget(text);
    col->addSpacing(24);
    auto *ok = new KitButton(S::common_i_see(), KitButton::Kind::Filled);
    ok->setObjectName(QStringLiteral("uploadTipsConfirm"));
    connect(ok, &KitButton::activated, this, [this] { confirm(); });
    col->addWidget(ok);
    col->addSpacing(8);
    auto *cancelButton = new KitButton(S::common_cancel(), KitButton::Kind::Outlined);
    cancelButton->setObjectName(QStringLiteral("uploadTipsCancel"));
    connect(cancelButton, &KitButton::activated, this, [this] { cancel(); });
    col->addWidget(cancelButton);
}

UploadImageTipsSheet *UploadImageTipsSheet::show(QWidget *context, std::function<void()> onConfirm)
{
    auto *sheet = new UploadImageTipsSheet(std::move(onConfirm));
    base::showSheet(context, sheet);
    return sheet;
}

void UploadImageTipsSheet::confirm()
{
    std::function<void()> cb = m_onConfirm;
    closeOverlayOf(this);
    if (cb)
        cb();
}

void UploadImageTipsSheet::cancel() { closeOverlayOf(this); }

void UploadImageTipsSheet::openPolicy() { base::openWebPage(this, std::nullopt, QString::fromUtf8(deploy::kImagePolicyUrl)); }
