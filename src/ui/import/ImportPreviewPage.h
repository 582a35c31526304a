#pragma once
#include "bean/ImportPack.h"
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <functional>
#include <optional>

class ProcessButton;

// What an import will bring: counts, new accounts and categories, and the bills the server chose
// to show; the user confirms or cancels the import on the server.
class ImportPreviewPage : public BasePage {
    Q_OBJECT
public:
    explicit ImportPreviewPage(const std::optional<ImportPack> &pack, QWidget *parent = nullptr);

    struct HeaderItem {
        QString title;
        QString value;
        std::function<void()> action;
        bool isGroup = false;
    };
    QList<HeaderItem> headerItems();

    void confirmResult(bool confirm);
    int confirmState() const { return m_confirmState; }
    ProcessButton *confirmButton() const { return m_confirm; }
    ProcessButton *cancelButton() const { return m_cancel; }

private:
    QCoro::Task<> sendAnswer(bool confirm);
    QWidget *_buildHeaderItem(const HeaderItem &item, bool lastInGroup = false);
    void showNames(const QString &title, const QStringList &names);

    std::optional<ImportPack> m_pack;
    int m_confirmState = -1;
    ProcessButton *m_confirm = nullptr;
    ProcessButton *m_cancel = nullptr;
};
