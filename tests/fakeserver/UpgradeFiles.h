#pragma once
// The version files of the update check, served by the fake server as plain GETs at
// <server>/update/upgrade-<system>.txt (no signature: the real files are static text on a
// code-hosting site). A file that was never published answers 405.
#include "fakeserver/FakeServer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class UpgradeFiles {
public:
    using json = nlohmann::ordered_json;

    explicit UpgradeFiles(FakeServer &server) : m_server(server) {}

    // The folder the update kit is pointed at.
    QString urlBase() const { return m_server.baseUrl() + QStringLiteral("update/"); }

    // Serves body (with status) as upgrade-<file> until published again.
    void publish(const QString &file, const QByteArray &body, int status = 200)
    {
        FakeServer::CannedReply r;
        r.status = status;
        r.body = body;
        r.once = false;
        m_server.setCannedReply(QStringLiteral("update/upgrade-") + file, r);
    }
    void publish(const QString &file, const json &object) { publish(file, QByteArray::fromStdString(object.dump())); }

    // How often upgrade-<file> was read.
    qsizetype reads(const QString &file) const
    {
        return m_server.requestsTo(QStringLiteral("update"), QStringLiteral("upgrade-") + file).size();
    }

    // A well-formed version file.
    static json versionFile(qint64 versionCode, const QString &versionName = QStringLiteral("3.1.0"),
                            const QStringList &changeLogs = {QStringLiteral("新增：预算提醒"), QStringLiteral("修复：部分异常问题")},
                            const QString &downloadUrl = QStringLiteral("https://www.kelora.invalid/download"))
    {
        json o = json::object();
        o["title"] = "";
        o["versionName"] = versionName.toStdString();
        o["versionCode"] = versionCode;
        json logs = json::array();
        for (const QString &l : changeLogs)
            logs.push_back(l.toStdString());
        o["changeLogs"] = logs;
        o["downloadUrl"] = downloadUrl.toStdString();
        return o;
    }

private:
    FakeServer &m_server;
};
