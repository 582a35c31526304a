/*
 * Runs picture uploads as a queue of coroutines. Adding files appends tasks and starts a pass; the
 * pass marks waiting tasks in m_picked, gets one token for them and starts a detached run for each
 * task that fits the limit. A run prepares the file, uploads it, tells the listeners, leaves
 * m_tasks and starts the next pass. Only then is a successful picture put into the image cache and
 * its temporary copy deleted, in that order.
 */
#include "ui/image/FileUploadProcessor.h"

#include "bean/Bill.h"
#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "core/UiSeams.h"
#include "core/async/AwaitFuture.h"
#include "core/async/Detach.h"
#include "core/eventbus/EventBus.h"
#include "core/functions.h"
#include "core/network/ObjectUpload.h"
#include "core/network/api/CommonAPI.h"
#include "deploy_config.h"
#include "ui/common/netimage/NetImageLoader.h"
#include "ui/image/ImageFileProcess.h"
#include "utils/DeviceUtils.h"
#include "utils/logger.h"
#include "utils/WorkerPool.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

// ---- uploader

QCoro::Task<bool> QiniuFileUploader::startUpload(const QString &token, const Progress &onProgress)
{
    // Held by value, so the item stays alive for this coroutine and for the progress callback
    // across the wait.
    const FileItemPtr item = file;
    const std::optional<QString> key = functions::getUploadFileKey(FileUploadProcessor::kUploadKind);
    if (!key || !item->isLocalFile())
        co_return false;
    // Named before the wait: the arguments are references that do not outlive it.
    const Progress progress = onProgress;
    object_upload::Progress fraction = [item, progress](double f) {
        if (progress)
            progress(item, f);
    };
    const std::optional<QString> stored =
        co_await object_upload::uploadFile(*item->path, *key, token, fraction, *key);
    if (!stored)
        co_return false;
    // Set only after the upload succeeded: onUploadSuccess caches nothing for an item without a
    // key.
    item->fileKey = *key;
    co_return true;
}

// ---- cache

QCoro::Task<> LocalFileCacheManager::cacheImage(QString path, QString url)
{
    // A file that cannot be opened gives empty bytes, which cacheImageData then leaves out of the
    // cache.
    QFuture<QByteArray> work = QtConcurrent::run(async::backgroundPool(), [path]() -> QByteArray {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    });
    const QByteArray bytes = co_await awaitFuture(work);
    co_await cacheImageData(bytes, url);
}

QCoro::Task<> LocalFileCacheManager::cacheImageData(QByteArray bytes, QString url)
{
    if (!bytes.isEmpty() && !url.isEmpty())
        NetImageLoader::instance()->cacheBytes(QUrl(url), bytes);
    co_return;
}

QCoro::Task<> ImageFileSuccessInterceptor::onUploadSuccess(FileItemPtr item)
{
    if (!item->fileKey || !item->isLocalFile())
        co_return;
    const QString path = *item->path;
    const QString thumb = Bill::getImageUrls(item->fileKey, true);
    const QString full = Bill::getImageUrls(item->fileKey, false);
    // Phone rows show the small form: made here, it spares their first download. Desktop
    // systems make none and fetch it when a row first shows it.
    if (!DeviceUtils::isPCDevice()) {
        // 60 is the JPEG quality; 240 and 240 are minimum sides, not a box to fit in. A 1200 × 800
        // picture is scaled by max(240 / 1200, 240 / 800) = 0.3 and becomes 360 × 240.
        const std::optional<QByteArray> small =
            co_await ImageFileProcess::compressImageForMobile(path, 60, 240, 240);
        if (small) {
            const QByteArray bytes = *small;
            co_await LocalFileCacheManager::cacheImageData(bytes, thumb);
        }
    }
    // The path usually names the prepared copy, so this read has to end before deletePrepared
    // removes the file; onTaskFinished awaits it for that reason.
    co_await LocalFileCacheManager::cacheImage(path, full);
}

// ---- queue

FileUploadProcessor &FileUploadProcessor::instance()
{
    // Allocated once and never deleted, so it is not torn down with the other statics at exit.
    static FileUploadProcessor *p = new FileUploadProcessor;
    return *p;
}

FileUploadProcessor::FileUploadProcessor()
{
    // The token belongs to the session that asked for it.
    EventBus::instance().addListener(events::kAccountChange, [this](const QVariant &loggedIn) {
        // Only a logout drops the token here. A change of user is caught by the uid comparison in
        // getUploadToken.
        if (!loggedIn.toBool())
            clearUploadToken();
    }, this);
}

void FileUploadProcessor::resetForTest()
{
    m_tasks.clear();
    m_picked.clear();
    // m_nextHandle is not set back, so a handle from before the reset cannot remove a listener
    // added after it.
    m_listeners.clear();
    m_token.reset();
    m_factory = {};
    EventBus::instance().removeOwner(this);
    EventBus::instance().addListener(events::kAccountChange, [this](const QVariant &loggedIn) {
        if (!loggedIn.toBool())
            clearUploadToken();
    }, this);
}

int FileUploadProcessor::uploadingCount() const
{
    // runSingleTask sets this status only after preparation, so a task whose picture is still
    // being prepared is not counted.
    int n = 0;
    for (const auto &t : m_tasks)
        if (t->file->status == FileItem::STATUS_UPLOADING)
            ++n;
    return n;
}

bool FileUploadProcessor::addUploadFiles(const QList<FileItemPtr> &items)
{
    if (items.isEmpty())
        return false;
    for (const FileItemPtr &item : items) {
        // Null entries are skipped, yet a list of nothing else still returns true and starts a
        // pass.
        if (!item)
            continue;
        m_tasks.push_back(m_factory ? m_factory(item) : std::make_shared<QiniuFileUploader>(item));
    }
    async::startDetached(scheduleTask(), "upload pass");
    return true;
}

void FileUploadProcessor::removeUploadFile(const FileItemPtr &item)
{
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if ((*it)->file != item)
            continue;
        // A pass or a run already holds this task, so it is only marked. The flag keeps later
        // passes from picking it; it does not stop a run under way.
        if (m_picked.contains(it->get())) {
            (*it)->cancelled = true;
        } else {
            m_tasks.erase(it);
        }
        // The erase has invalidated the iterator, so the loop must not go on.
        return;
    }
}

FileUploadProcessor::Handle FileUploadProcessor::addCallback(Callback listener, QObject *owner)
{
    // Handles count up from 1, so 0 tells the caller that nothing was registered.
    if (!listener)
        return 0;
    const Handle h = m_nextHandle++;
    // The last field records that an owner was given: once the owner is destroyed, its QPointer is
    // null and looks the same as one that was never set.
    m_listeners.push_back(Listener{h, std::move(listener), owner, owner != nullptr});
    return h;
}

void FileUploadProcessor::removeCallback(Handle handle)
{
    std::erase_if(m_listeners, [handle](const Listener &l) { return l.handle == handle; });
}

void FileUploadProcessor::notify(const FileItemPtr &item)
{
    std::erase_if(m_listeners, [](const Listener &l) { return l.owned && !l.owner; });
    // A callback may add or remove listeners, which would upset a walk over m_listeners itself. A
    // listener added during the walk is first called at the next notification.
    const std::vector<Listener> snapshot = m_listeners;
    for (const Listener &l : snapshot) {
        // An earlier callback in this walk may have destroyed the owner after the copy was made.
        if (l.owned && !l.owner)
            continue;
        l.callback(item);
    }
}

void FileUploadProcessor::removeTask(const AbsFileUploader *task)
{
    std::erase_if(m_tasks, [task](const std::shared_ptr<AbsFileUploader> &t) { return t.get() == task; });
    // The address serves as a key and is not dereferenced. Were it left behind, a new task
    // allocated at the same address would look picked and never start.
    m_picked.remove(task);
}

QCoro::Task<> FileUploadProcessor::scheduleTask()
{
    int running = 0;
    QList<std::shared_ptr<AbsFileUploader>> picked;
    for (const auto &task : m_tasks) {
        if (task->file->status == FileItem::STATUS_UPLOADING)
            ++running;
        if (running >= kTaskLimit)
            break;
        if (task->file->status == FileItem::STATUS_NONE && !m_picked.contains(task.get()) && !task->cancelled)
            picked.append(task);
    }
    if (picked.isEmpty())
        co_return;
    // Marked before the wait, because another pass can run while the token is being fetched and
    // would pick the same tasks.
    for (const auto &t : picked)
        m_picked.insert(t.get());
    const std::optional<QString> token = co_await getUploadToken();
    if (!token) {
        // The tasks stay in the queue without their mark, so the next pass can pick those not
        // cancelled. No retry is started here.
        for (const auto &t : picked)
            m_picked.remove(t.get());
        seams::showToast(QStringLiteral("Kelora: upload token error."), true);
        co_return;
    }
    // With 2 uploads running and 7 tasks picked, count is min(7, 6 - 2) = 4: the first 4 start,
    // and the other 3 lose their mark so that a later pass can take them.
    const int count = qMin(int(picked.size()), kTaskLimit - running);
    for (int i = 0; i < picked.size(); ++i) {
        if (i < count) {
            // The task keeps its own copy, so clearing m_token at logout does not alter an upload
            // already started.
            picked[i]->token = *token;
            async::startDetached(runSingleTask(picked[i]), "upload");
        }
        else
            m_picked.remove(picked[i].get());
    }
}

QCoro::Task<> FileUploadProcessor::runSingleTask(std::shared_ptr<AbsFileUploader> task)
{
    const FileItemPtr item = task->file;
    std::optional<QString> prepared;
    bool readFailed = false;
    std::optional<QString> refused;
    try {
        prepared = co_await ImageFileProcess::preProcessFile(*item);
    } catch (const ImageRefused &e) {
        readFailed = true;
        refused = e.message();
    } catch (const std::exception &) {
        readFailed = true;
    }
    if (readFailed) {
        // A picture that cannot be prepared fails at once, rather than waiting for ever; one
        // that is refused says why. Nothing of it is uploaded, and its tile shows it failed.
        logger::w(QStringLiteral("picture preparation failed"));
        if (refused)
            seams::showToast(*refused, true);
        item->refused = refused.has_value();
        item->status = FileItem::STATUS_FAILED;
        item->path.reset();
        notify(item);
        removeTask(task.get());
        emit taskFinished();
        async::startDetached(scheduleTask(), "upload pass");
        co_return;
    }
    // None without an exception means that the temporary copy could not be written. The item's
    // path then still names the picked file, and that file is uploaded.
    if (prepared) {
        task->preparedPath = prepared;
        item->path = prepared;
    }
    QElapsedTimer timer;
    timer.start();
    item->status = FileItem::STATUS_UPLOADING;
    notify(item);
    // Progress reports hold only a weak pointer to the processor: without it they still update the
    // item but reach no listener.
    QPointer<FileUploadProcessor> self = this;
    const AbsFileUploader::Progress onProgress = [self](const FileItemPtr &it, double percent) {
        it->status = FileItem::STATUS_UPLOADING;
        it->percent = percent;
        if (self)
            self->notify(it);
    };
    const bool ok = co_await task->startUpload(task->token, onProgress);
    item->status = ok ? FileItem::STATUS_SUCCESS : FileItem::STATUS_FAILED;
    logger::d(QStringLiteral("upload ended in %1 ms, ok %2").arg(timer.elapsed()).arg(ok));
    // The tiles hear of the end at once; caching and removing the temporary copy follow, and
    // the next pass does not wait for them.
    notify(item);
    // The task parameter keeps the uploader alive once it has left the queue; onTaskFinished still
    // needs its preparedPath.
    removeTask(task.get());
    async::startDetached(scheduleTask(), "upload pass");
    co_await onTaskFinished(task);
    emit taskFinished();
}

void FileUploadProcessor::deletePrepared(AbsFileUploader &task)
{
    // Only a copy made by the run is deleted from disk. Without one the picked file stays, though
    // the item's path is cleared in both cases.
    if (task.preparedPath)
        QFile::remove(*task.preparedPath);
    task.preparedPath.reset();
    task.file->path.reset();
}

QCoro::Task<> FileUploadProcessor::onTaskFinished(std::shared_ptr<AbsFileUploader> task)
{
    if (task->file->status == FileItem::STATUS_SUCCESS)
        co_await ImageFileSuccessInterceptor::onUploadSuccess(task->file);
    deletePrepared(*task);
}

QCoro::Task<std::optional<QString>> FileUploadProcessor::getUploadToken()
{
    const QString uid = session_hooks::userIdOrEmpty();
    // A token fetched at second 1000 serves the same user up to and including second 4600.
    if (m_token && m_token->uid == uid && m_token->fetchedAtSec + kTokenLifeSec >= kclock::nowSec()) {
        // A copy: the stored token must survive the return.
        std::optional<QString> cached = m_token->token;
        co_return cached;
    }
    co_return co_await requestUploadToken();
}

QCoro::Task<std::optional<QString>> FileUploadProcessor::requestUploadToken()
{
    const QString uid = session_hooks::userIdOrEmpty();
    CommonAPI api;
    const APIResult<QString> res = co_await api.getUploadToken(uid, kUploadKind);
    // Any failure leaves m_token as it was and gives the caller none, which scheduleTask reports
    // with a toast.
    if (res.ec != 200 || !res.data || res.data->isEmpty())
        co_return std::nullopt;
    // Stored under the uid read before the wait: if another user has logged in meanwhile,
    // getUploadToken finds a different uid and asks again.
    m_token = Token{uid, *res.data, kclock::nowSec()};
    co_return *res.data;
}

void FileUploadProcessor::clearUploadToken() { m_token.reset(); }
