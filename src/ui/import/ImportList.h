#pragma once
#include "bean/ImportPack.h"
#include "bean/ImportPlatform.h"
#include "ui/base/BasePage.h"
#include "ui/widget/sheet/ListSheet.h"

#include <QCoroTask>

class KLRefreshIndicator;
class QVBoxLayout;
class QLabel;

// The user's earlier imports; deleting one removes its bills on the server and on the device.
class ImportList : public BasePage {
    Q_OBJECT
public:
    explicit ImportList(QWidget *parent = nullptr);

    QCoro::Task<> _onRefresh();
    QCoro::Task<> _onDelete(ImportPack pack);
    const QList<ImportPack> &packs() const { return m_packs; }
    KLRefreshIndicator *refreshIndicator() const { return m_indicator; }

protected:
    void onStart() override;

private:
    void rebuild();
    QList<ImportPack> m_packs;
    KLRefreshIndicator *m_indicator = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_empty = nullptr;
};

// One import pack: its name, file, time and count, and a delete button guarded by a question
// and a typed-back code.
class ImportPackItemWidget : public QWidget {
    Q_OBJECT
public:
    ImportPackItemWidget(const ImportPack &pack, std::function<void(const ImportPack &)> onDelete,
                         QWidget *parent = nullptr);
    void askDelete();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ImportPack m_pack;
    std::function<void(const ImportPack &)> m_onDelete;
};

// The programs whose export files the server can read, asked from the server at every opening.
class ImportPlatformListSheet : public AbsListSheet<ImportPlatform> {
    Q_OBJECT
public:
    ImportPlatformListSheet(const QString &title, std::function<void(const ImportPlatform &)> onChoose,
                            QWidget *parent = nullptr);

protected:
    QCoro::Task<QList<ImportPlatform>> loadFromDB() override { co_return QList<ImportPlatform>(); }
    QCoro::Task<bool> needRefresh(const QList<ImportPlatform> &) override { co_return true; }
    QCoro::Task<std::optional<QList<ImportPlatform>>> loadFromAPI() override;
    QWidget *buildItem(const ImportPlatform &item, int index) override;

private:
    std::function<void(const ImportPlatform &)> m_onChoose;
};
