#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

// Where requests go and which device sends them.
class Configs {
public:
    // Records when this run started (once per run).
    static void init();
    static std::optional<QDateTime> appLaunchTimestamp();
    static bool isIpad;

    // The API base URL, always ending in "/": the stored "record_api_host", else the built-in one.
    static QString getAPIHost();
    // Accepts a new API host: trimmed, https only, with a host. Returns true when taken; never
    // while a run host is set.
    static bool updateAPIHost(const QString &host);
    // Servers for this run only, from the environment (KELORA_API_HOST, KELORA_UPLOAD_URL,
    // KELORA_IMAGE_HOST, KELORA_HOST_FILE_URL; the run script sets them for its local server): they come before the
    // stored preferences, which stay as they are. Unset or empty variables change nothing.
    static void takeRunServersFromEnvironment();
    // The device id: made once (UUID v4) and kept under "local_device_id".
    static QString getDeviceID();

    // Tests: forget what is held in memory so the next read goes to the store again.
    static void resetForTest();
    static void clearRunServersForTest();

private:
    static std::optional<QString> _apiHost;
    static QString _runApiHost;
    static std::optional<QString> _deviceID;
    static std::optional<QDateTime> _launch;
};
