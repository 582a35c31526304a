#pragma once
#include "bean/Bill.h"
#include "bean/Book.h"
#include "bean/filter/AssetsFilter.h"
#include "bean/filter/DateFilter.h"
#include "bean/filter/TypesFilter.h"
#include "ui/base/BasePage.h"
#include "ui/widget/sheet/ListSheet.h"

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;
class QLabel;
class ProcessButton;

// Exports the bills of a book to a CSV file in the downloads folder: the server's pages are
// fetched one after another, then the file is written and can be opened from the page.
class ExportPage : public BasePage {
    Q_OBJECT
public:
    explicit ExportPage(QWidget *parent = nullptr);

    // How a written file is opened (desktop: the default program for CSV files).
    using FileOpener = std::function<void(const QString &path)>;
    static void setFileOpenerForTest(FileOpener opener);

    void _startExport();
    void setBook(const Book &book);
    void setDateFilter(const DateFilter *filter);
    void setTypesFilter(const std::optional<TypesFilter> &filter);
    void setAccount(const Asset &asset);
    void _startShareFile();

    QString _getAssetsName() const;
    QString _getExportTypeName() const;
    QString _getExportDateName() const;
    static QString typeLabel(qint64 type);

    bool isBusy() const { return m_busy; }
    bool isLoaded() const { return m_loaded; }
    const std::optional<QString> &filePath() const { return m_filePath; }
    qint64 exportedCount() const { return m_exportedCount; }
    QString progressText() const;

private:
    QCoro::Task<> runExport();
    QCoro::Task<std::optional<QString>> saveData(QList<Bill> bills);
    void _onExportFinished(qint64 count, bool written);
    void _chooseDateRange();
    void _chooseBillType();
    void _chooseAsset();
    void setProgress(const QString &text);
    void rebuild();

    bool m_busy = false;
    bool m_morePages = true;
    qint64 m_pageIndex = 0;
    qint64 m_lastExportTime = 0;
    bool m_loaded = false;
    std::optional<QString> m_filePath;
    qint64 m_exportedCount = 0;
    bool m_severalBooks = false;
    std::optional<Book> m_book;
    DateFilter *m_dateFilter = nullptr; // owned by the page while set
    std::optional<TypesFilter> m_typesFilter;
    std::optional<AssetsFilter> m_assetsFilter;
    QVBoxLayout *m_rows = nullptr;
    ProcessButton *m_start = nullptr;
    QLabel *m_progress = nullptr;
    QString m_progressText;
};

// The bill types an export can be limited to; "全部" answers at once, types add up until
// "Confirm".
class ExportBillTypeSheet : public AbsListSheet<qint64> {
    Q_OBJECT
public:
    using OnChoose = std::function<void(const std::optional<TypesFilter> &)>;
    ExportBillTypeSheet(const QString &title, OnChoose onChoose, const std::optional<TypesFilter> &preset,
                        QWidget *parent = nullptr);
    static QList<qint64> entries() { return {-1, 0, 1, 5, 2, 3, 20}; }
    void tapEntry(qint64 type);
    void _onCallback();
    const std::optional<TypesFilter> &filter() const { return m_filter; }

protected:
    QCoro::Task<QList<qint64>> loadFromDB() override { co_return entries(); }
    QCoro::Task<bool> needRefresh(const QList<qint64> &) override { co_return false; }
    QCoro::Task<std::optional<QList<qint64>>> loadFromAPI() override { co_return std::nullopt; }
    QWidget *buildItem(const qint64 &item, int index) override;
    QList<ActionItem> buildActions() override;

private:
    OnChoose m_onChoose;
    std::optional<TypesFilter> m_filter;
};
