#pragma once
#include "bean/Asset.h"
#include "bean/Book.h"
#include "bean/ImportPlatform.h"
#include "ui/base/BasePage.h"

#include <QCoroTask>
#include <functional>
#include <optional>

class QVBoxLayout;
class ProcessButton;

// Brings another program's export file in: the file goes to the object storage, the server
// reads it and answers with an import pack that the preview page shows.
class ImportPage : public BasePage {
    Q_OBJECT
public:
    explicit ImportPage(QWidget *parent = nullptr);

    // The file picker: a path, none when the user cancelled; throws when the picker fails.
    using FilePicker = std::function<std::optional<QString>(QWidget *context)>;
    static void setFilePickerForTest(FilePicker picker);
    // The platforms' ids that can link one of the user's accounts, and that account's subtype.
    static std::optional<qint64> bindAccountSubtype(qint64 platformId);

    void _chooseFile();
    void choosePlatform(const ImportPlatform &platform);
    void chooseBook(const Book &book);
    void bindAccount(const Asset &asset);
    // Starts an import run with the chosen file (nothing while one runs).
    void startImport();
    // Clears the chosen file unless another one was picked after the run started with filePick.
    void _showRepeatTips(std::optional<int> filePick = std::nullopt);
    void onImportFailed();

    bool isBusy() const { return m_busy; }
    const std::optional<QString> &chosenFile() const { return m_file; }
    const std::optional<ImportPlatform> &chosenPlatform() const { return m_platform; }
    const std::optional<Asset> &linkedAccount() const { return m_asset; }
    qint64 bookCount() const { return m_bookCount; }
    // The name sent for the file: the part after the last folder separator.
    static QString _getFileName(const QString &path);

private:
    // What a run was started with: the rows stay open while it runs, and a later choice belongs
    // to the next run.
    struct Run {
        QString path;
        qint64 platformId = 0;
        qint64 bookId = -1;
        qint64 assetId = -1;
        int filePick = 0;
    };
    QCoro::Task<> _uploadFile(Run run);
    QCoro::Task<> _waitImportResult(QString key, Run run);
    void _loadBook();
    void _loadBindAccount(qint64 subtype);
    void setBusy(bool on);
    void rebuild();

    std::optional<QString> m_file;
    int m_filePick =
        0; // counts the files picked, so that a run knows whether its file is still the chosen one
    std::optional<ImportPlatform> m_platform;
    bool m_busy = false;
    std::optional<Asset> m_asset;
    bool m_assetOn = true;
    std::optional<Book> m_book;
    qint64 m_bookCount = -1;
    QVBoxLayout *m_rows = nullptr;
    ProcessButton *m_start = nullptr;
};
