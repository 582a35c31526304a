#pragma once
#include "ui/base/BasePage.h"

#include <QString>
#include <functional>

// The feedback board. Linux has no web view: the page names the data that goes to the board and,
// when the user agrees, writes the posting page to a private file and opens it in the browser.
class TuCaoPage : public BasePage {
    Q_OBJECT
public:
    TuCaoPage(const QString &productId, const QString &siteUrl, QWidget *parent = nullptr);
    // Writes the page and opens it; false when the file could not be written.
    bool openInBrowser();
    // Tests see the file instead of a browser.
    static void setOpenerForTest(std::function<void(const QString &path)> opener);

private:
    QString m_productId;
    QString m_siteUrl;
};
