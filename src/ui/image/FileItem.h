#pragma once
#include <QString>
#include <memory>
#include <optional>

// One attached picture. Panels and the upload queue share the same item, so a status change the
// queue makes is seen by every view that holds it.
struct FileItem {
    static constexpr int STATUS_NONE = 1;      // waiting
    static constexpr int STATUS_UPLOADING = 2;
    static constexpr int STATUS_FAILED = 3;
    static constexpr int STATUS_SUCCESS = 4;

    // The file to upload: the picked file, then the prepared copy; cleared once the upload ended.
    std::optional<QString> path;
    std::optional<QString> fileKey; // object key in cloud storage
    std::optional<QString> url;     // a full address, for showing and saving
    int type = 1;
    int status = STATUS_NONE;
    double percent = 0.0;
    // The picked file was not taken in (and the person was told why): it failed for good.
    bool refused = false;

    bool isUrl() const { return (url && !url->isEmpty()) || (fileKey && !fileKey->isEmpty()); }
    bool isLocalFile() const { return path && !path->isEmpty(); }
    bool isFailed() const { return !isUrl() && status == STATUS_FAILED; }
    // What tells two items apart in status reports: the key once remote, else the local path.
    QString identity() const;
    QString toString() const;

    static std::shared_ptr<FileItem> local(const QString &path);
    static std::shared_ptr<FileItem> remote(const QString &key);
};
using FileItemPtr = std::shared_ptr<FileItem>;
