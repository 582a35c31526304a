#pragma once
#include "ui/image/FileItem.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Uploads one picture.
class AbsFileUploader {
public:
    explicit AbsFileUploader(FileItemPtr f) : file(std::move(f)) {}
    virtual ~AbsFileUploader() = default;
    using Progress = std::function<void(const FileItemPtr &, double)>;
    // True with the item's fileKey set; false on any failure.
    // token and onProgress are read only before the first wait.
    virtual QCoro::Task<bool> startUpload(const QString &token, const Progress &onProgress) = 0;

    FileItemPtr file;
    // The upload token of the pass that started this run.
    QString token;
    // The temporary copy this run prepared (deleted when the run ends).
    std::optional<QString> preparedPath;
    // The picture was removed from its panel: the task is dropped when it can be.
    bool cancelled = false;
};

// A picture's form upload through the storage client, under a new object key.
class QiniuFileUploader : public AbsFileUploader {
public:
    explicit QiniuFileUploader(FileItemPtr f) : AbsFileUploader(std::move(f)) {}
    QCoro::Task<bool> startUpload(const QString &token, const Progress &onProgress) override;
};

// Puts pictures into the network-image disk cache under their remote addresses, so that a view of
// the address shows them without downloading.
class LocalFileCacheManager {
public:
    static QCoro::Task<> cacheImage(QString path, QString url);
    static QCoro::Task<> cacheImageData(QByteArray bytes, QString url);
};

// After a successful upload: the prepared file under the full address and, on phones and
// tablets, a 240 × 240 thumbnail under the thumbnail address.
class ImageFileSuccessInterceptor {
public:
    static QCoro::Task<> onUploadSuccess(FileItemPtr item);
};

// The one upload queue of the program. It prepares each picture (off the GUI thread), starts at
// most six uploads per pass with an upload token reused for an hour, and tells its listeners of
// every progress report and of the end of every upload.
//
// The upload token lives in memory only, for the user who asked for it, and is forgotten at
// logout.
class FileUploadProcessor : public QObject {
    Q_OBJECT
public:
    static FileUploadProcessor &instance();

    static constexpr int kTaskLimit = 6;
    static constexpr qint64 kTokenLifeSec = 3600;
    static constexpr int kUploadKind = 1;

    // False for an empty list; otherwise queues the items and starts a pass (not awaited).
    bool addUploadFiles(const QList<FileItemPtr> &items);
    // The picture left its panel: a task still waiting is dropped; one that runs ends as it
    // would, and its temporary file is deleted.
    void removeUploadFile(const FileItemPtr &item);

    using Callback = std::function<void(const FileItemPtr &)>;
    using Handle = quint64;
    // Listeners are called in registration order; with an owner, a listener goes with it.
    Handle addCallback(Callback listener, QObject *owner = nullptr);
    void removeCallback(Handle handle);

    QCoro::Task<std::optional<QString>> getUploadToken();
    void clearUploadToken();
    bool hasUploadToken() const { return m_token.has_value(); }

    int taskCount() const { return int(m_tasks.size()); }
    int uploadingCount() const;

    // Tests: forget tasks, listeners and the token; optionally replace the uploader.
    using UploaderFactory = std::function<std::shared_ptr<AbsFileUploader>(FileItemPtr)>;
    void setUploaderFactoryForTest(UploaderFactory factory) { m_factory = std::move(factory); }
    void resetForTest();

signals:
    // A run ended: its listeners were told, then its picture was cached and its temporary copy
    // removed; tests wait on it.
    void taskFinished();

private:
    FileUploadProcessor();
    QCoro::Task<> scheduleTask();
    QCoro::Task<> runSingleTask(std::shared_ptr<AbsFileUploader> task);
    QCoro::Task<> onTaskFinished(std::shared_ptr<AbsFileUploader> task);
    QCoro::Task<std::optional<QString>> requestUploadToken();
    void notify(const FileItemPtr &item);
    void removeTask(const AbsFileUploader *task);
    static void deletePrepared(AbsFileUploader &task);

    struct Listener {
        Handle handle;
        Callback callback;
        QPointer<QObject> owner;
        bool owned;
    };
    struct Token {
        QString uid;
        QString token;
        qint64 fetchedAtSec;
    };
    std::vector<std::shared_ptr<AbsFileUploader>> m_tasks;
    QSet<const AbsFileUploader *> m_picked;
    std::vector<Listener> m_listeners;
    Handle m_nextHandle = 1;
    std::optional<Token> m_token;
    UploaderFactory m_factory;
};
