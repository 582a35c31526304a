#pragma once
#include "ui/base/BasePage.h"

#include <QString>
#include <QUrl>
#include <functional>

// The feedback board. Linux has no web view: the page names the data that goes to the board and,
// when the user agrees, opens the posting page in the browser. The page is served once from
// 127.0.0.1 (see OneShotPageServer); nothing is written to disk.
class TuCaoPage : public BasePage {
    Q_OBJECT
public:
    TuCaoPage(const QString &productId, const QString &siteUrl, QWidget *parent = nullptr);
    // Serves the page and opens its address; false (with a toast) when no port could be opened
    // or the browser could not be started.
    bool openInBrowser();
    // Tests get the address instead of a browser; the opener answers whether it was opened.
    static void setOpenerForTest(std::function<bool(const QUrl &url)> opener);

private:
    QString m_productId;
    QString m_siteUrl;
};
