#pragma once
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

// Plain GET of a small UTF-8 text file (the host file, the version files): no signing, no
// session headers. Used where the program reads a file that the deployment publishes.
namespace text_file {

struct Result {
    std::optional<QString> text; // the decoded file; absent on any failure
    QString error;               // why not, for the log: "status 404", "not UTF-8", ...
};

// Fails (never throws) on a network error, a status other than 200, no answer within the
// timeout, or bytes that are not UTF-8.
QCoro::Task<Result> get(const QUrl &url);

} // namespace text_file
