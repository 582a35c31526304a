#pragma once
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// Uploads of local files to the cloud object storage: one form upload carrying the token the
// server issued, the object key and the file.
namespace object_upload {

using Progress = std::function<void(double fraction)>;

// Uploads the file under the key; onProgress gets 0..1 as bytes go out. Completes with the key
// the storage reports back, or none when the file cannot be read or the upload fails.
QCoro::Task<std::optional<QString>> uploadFile(QString path, QString key, QString token, Progress onProgress = {});

// The upload address (tests point it at a local fake).
void setUploadUrlForTest(const QString &url);

} // namespace object_upload
