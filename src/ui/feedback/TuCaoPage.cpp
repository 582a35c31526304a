/*
 * Shows the user the data that would go to the feedback board and, on confirmation, hands a
 * posting page to the browser. The constructor lists the pairs from buildFormData above a button;
 * the button runs openInBrowser, which builds the data afresh, starts a one-shot local server with
 * the page and opens its address. A process-wide opener, when set, takes the browser's place.
 */
#include "ui/feedback/TuCaoPage.h"

#include "core/functions.h"
#include "core/network/OneShotPageServer.h"
#include "deploy_config.h"
#include "texts/S.h"
#include "ui/common/Decorations.h"
#include "ui/common/StyledLabel.h"
#include "ui/feedback/TuCaoHTML.h"
#include "ui/theme/AppTheme.h"
#include "ui/widget/KLAppBar.h"
#include "ui/widget/KitButton.h"
#include "utils/PrivateFiles.h"
#include "utils/logger.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Empty means the real browser is used. The setting is shared by all pages and stays until it is
// replaced.
std::function<bool(const QUrl &)> g_opener;

QString fieldLabel(const QString &key)
{
    if (key == QLatin1String("nickname"))
        return QStringLiteral("昵称");
    if (key == QLatin1String("avatar"))
        return QStringLiteral("头像地址");
    if (key == QLatin1String("openid"))
        return QStringLiteral("用户标识");
    if (key == QLatin1String("clientInfo"))
        return QStringLiteral("设备");
    if (key == QLatin1String("clientVersion"))
        return QStringLiteral("版本");
    if (key == QLatin1String("os"))
        return QStringLiteral("系统版本");
    // A key without a branch above lands here; of the pairs buildFormData makes, that is
    // customInfo alone.
    return QStringLiteral("安装包与语言");
}
} // namespace

void TuCaoPage::setOpenerForTest(std::function<bool(const QUrl &)> opener)
{
    g_opener = std::move(opener);
}

TuCaoPage::TuCaoPage(const QString &productId, const QString &siteUrl, QWidget *parent)
    : BasePage(parent)
    , m_productId(productId)
    , m_siteUrl(siteUrl)
{
    setObjectName(QStringLiteral("TuCaoPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    KLAppBar::Options bar;
    bar.title = S::feedback_title();
    col->addWidget(new KLAppBar(bar, this));
    auto *body = new QWidget;
    auto *bl = new QVBoxLayout(body);
    bl->setContentsMargins(16, 16, 16, 16);
    bl->setSpacing(8);
    auto *card = new CardBox(body);
    auto *cl = new QVBoxLayout(card);
    cl->setContentsMargins(16, 16, 16, 16);
    auto *intro = new QLabel(QStringLiteral("反馈页面将在浏览器中打开，并向反馈平台发送以下信息："), card);
    intro->setWordWrap(true);
    cl->addWidget(intro);
    // The lines are a snapshot from when the page was built. An empty value, such as os, shows as
    // "-", while the post carries the empty text.
    for (const auto &f : tucao::buildFormData()) {
        auto *line = new StyledLabel(fieldLabel(f.first) + QStringLiteral("：") + (f.second.isEmpty() ? QStringLiteral("-") : f.second),
                                     roles::hint, card);
        line->setObjectName(QStringLiteral("field_") + f.first);
        line->setWordWrap(true);
        cl->addWidget(line);
    }
    bl->addWidget(card);
    bl->addSpacing(8);
    auto *open = new KitButton(S::common_confirm(), KitButton::Kind::Filled, body);
    open->setObjectName(QStringLiteral("openFeedback"));
    open->setMinHeight(44);
    connect(open, &KitButton::activated, this, [this] { openInBrowser(); });
    bl->addWidget(open);
    bl->addStretch(1);
    auto *scroll = new QScrollArea(this);
    // The body follows the viewport's width, which lets long values wrap.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    col->addWidget(scroll, 1);
}

bool TuCaoPage::openInBrowser()
{
    const QByteArray html = tucao::buildWebContent(tucao::buildFormData(), m_productId,
                                                   QString::fromUtf8(deploy::kFeedbackBoardUrl))
                                .toUtf8();
    OneShotPageServer *server = OneShotPageServer::start(html);
    // The null check comes first, so url() is not called when no server started.
    const bool opened =
        server
        && (g_opener ? g_opener(server->url()) : private_files::openUrlForUser(server->url()));
    // A server whose address did not open is stopped here, since no browser will fetch its page.
    // On success it is left running for the browser's request.
    if (!opened) {
        if (server)
            server->stop();
        functions::toast(QStringLiteral("无法打开反馈页面"));
        return false;
    }
    return true;
}
