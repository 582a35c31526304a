#pragma once
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// The one client for uploads of local files to the cloud object storage (pictures, import
// files): one form upload carrying the token the server issued, the object key and the file.
namespace object_upload {

using Progress = std::function<void(double fraction)>;

// Uploads the file under the key; onProgress gets 0..1 as bytes go out. The file part is named
// fileName, or the file's own name when that is empty (never the folders above it). Completes
// with the key the storage reports back, or none when the file cannot be read or the upload fails.
QCoro::Task<std::optional<QString>> uploadFile(QString path, QString key, QString token, Progress onProgress = {},
                                               QString fileName = {});

// The upload address: the one set here, else the "record_upload_url" preference (trials against
// a local fake storage), else the deployment value.
QString uploadUrl();
// Tests point the address elsewhere; an empty text restores the configured one.
void setUploadUrl(const QString &url);

constexpr int kTimeoutMs = 60000;

} // namespace object_upload
