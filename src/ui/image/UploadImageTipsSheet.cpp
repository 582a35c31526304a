/*
 * Builds a sheet with a picture, the rules for uploads and two buttons, and runs the caller's
 * callback only on confirmation. show creates the sheet and hands it to the overlay code; both
 * buttons close that overlay, and confirm then runs the callback. A tap on the rules opens the
 * policy page and neither closes the sheet nor touches the callback.
 */
#include "ui/image/UploadImageTipsSheet.h"

#include "deploy_config.h"
#include "texts/S.h"
#include "ui/base/Overlay.h"
#include "ui/base/WebPage.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KitButton.h"
#include "ui/widget/icons/KitIcons.h"
#include "ui/widget/sheet/ListSheet.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// The rules with their "详细介绍" link: a tap anywhere on the text, or Enter or Space while it has
// the focus, opens the policy page.
class PolicyText : public QLabel {
public:
    PolicyText(const QString &html, std::function<void()> onTap) : QLabel(html), m_onTap(std::move(onTap))
    {
        setTextFormat(Qt::RichText);
        // QLabel must not handle the link itself: the whole text is the target, and the mouse and
        // key handlers below call m_onTap.
        setTextInteractionFlags(Qt::NoTextInteraction);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Qt delivers the release to the widget that was pressed, even when the pointer has left
        // it; the rectangle test lets the user drag off the text to cancel.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_onTap();
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)
            m_onTap();
        else
            QLabel::keyPressEvent(e);
    }

private:
    std::function<void()> m_onTap;
};
} // namespace

UploadImageTipsSheet::UploadImageTipsSheet(std::function<void()> onConfirm, QWidget *parent)
    : QWidget(parent), m_onConfirm(std::move(onConfirm))
{
    setObjectName(QStringLiteral("uploadTipsSheet"));
    const Theme &t = AppTheme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(0);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("uploadTipsPicture"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setFixedHeight(kPictureHeight);
    // The multiplication comes first, so the integer division loses nothing: 120 * 4 / 3 gives a
    // 160×120 picture.
    picture->setPixmap(kit_icons::picture(QStringLiteral("assets/guide/upload_tips.svg"),
                                          QSize(kPictureHeight * 4 / 3, kPictureHeight),
                                          devicePixelRatioF()));
    col->addWidget(picture);
    col->addSpacing(24);
    // The texts are escaped so that a "<" or "&" in them is not read as markup. The href is only
    // there to make a link; its value is never opened.
    auto *text = new PolicyText(
        QStringLiteral("%1 <a href=\"policy\" style=\"color:%2; text-decoration: underline;\">%3</a>")
            .arg(S::upload_image_tips().toHtmlEscaped(), t.secondary.name(),
                 S::common_see_more().toHtmlEscaped()),
        [this] { openPolicy(); });
    text->setObjectName(QStringLiteral("uploadTipsText"));
    // The accessible name repeats the text without markup, which a screen reader would otherwise
    // be given.
    text->setAccessibleName(S::upload_image_tips() + QLatin1Char(' ') + S::common_see_more());
    text->setWordWrap(true);
    AppTheme::follow(text, [text](const Theme &th) {
        text->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; %2 background: transparent;")
                                .arg(th.textMain.name(), FontConfigs::getFontWeightForSpan() > 0
                                                             ? QStringLiteral("font-weight: 700;")
                                                             : QString()));
    });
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
    // Closing the overlay may destroy this sheet and m_onConfirm with it, so the callback is
    // copied first and no member is used afterwards. An empty std::function throws when called,
    // hence the test.
    std::function<void()> cb = m_onConfirm;
    closeOverlayOf(this);
    if (cb)
        cb();
}

void UploadImageTipsSheet::cancel() { closeOverlayOf(this); }

void UploadImageTipsSheet::openPolicy() { base::openWebPage(this, std::nullopt, QString::fromUtf8(deploy::kImagePolicyUrl)); }
