/*
 * Builds picture items from a local path or a storage key, and turns an item into its identity or
 * a one-line description.
 */
#include "ui/image/FileItem.h"

QString FileItem::identity() const
{
    // The key wins when both are set; the address serves only if the key is absent or empty.
    if (isUrl())
        return fileKey && !fileKey->isEmpty() ? *fileKey : url.value_or(QString());
    return path.value_or(QString());
}

QString FileItem::toString() const
{
    return QStringLiteral("file-item-info:type=%1; status=%2; percent=%3; fileKey=%4; path=%5")
        .arg(type)
        .arg(status)
        .arg(percent)
        .arg(fileKey.value_or(QString()), path.value_or(QString()));
}

std::shared_ptr<FileItem> FileItem::local(const QString &p)
{
    auto item = std::make_shared<FileItem>();
    item->path = p;
    return item;
}

std::shared_ptr<FileItem> FileItem::remote(const QString &key)
{
    auto item = std::make_shared<FileItem>();
    item->fileKey = key;
    return item;
}
