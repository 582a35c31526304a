#include "core/kv/KV.h"

#include "utils/Clock.h"
#include "utils/SessionHooks.h"
#include "utils/WorkerPool.h"
#include "utils/PrivateFiles.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

// Changes reach the disk this long after the last one, and always at exit.
constexpr int kWriteDelayMs = 300;

struct Store {
    bool open = false;
    bool dirty = false;
    QString path;
    json values = json::object();
    QTimer *timer = nullptr;
    // Counts the texts handed to the disk; the one on disk is never older than one written.
    quint64 generation = 0;
};

// The disk's side: one text at a time, and never one older than the last written. Writes made
// in the background meet the ones made at flush and exit here.
struct Disk {
    QMutex mutex;
    quint64 written = 0;
};

Disk &disk()
{
    static Disk d;
    return d;
}

Store &store()
{
    static Store s;
    return s;
}

std::string keyOf(const QString &key) { return key.toStdString(); }

QString defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/kelora/prefs.json");
}

bool writeText(const QString &path, const std::string &text, quint64 generation)
{
    QMutexLocker lock(&disk().mutex);
    if (generation <= disk().written)
        return true; // a newer text is there already
    private_files::makeFolder(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        logger::w(QStringLiteral("preferences: cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    file.setPermissions(private_files::kFileMode);
    file.write(text.data(), qint64(text.size()));
    if (!file.commit()) {
        logger::w(QStringLiteral("preferences: cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    disk().written = generation;
    return true;
}

// Writes the values now, on the calling thread.
bool writeFile()
{
    Store &s = store();
    if (!s.open)
        return false;
    if (!writeText(s.path, s.values.dump(), ++s.generation))
        return false;
    s.dirty = false;
    return true;
}

// Writes the values on a worker: the file is synced to the disk before it replaces the old one,
// which can take long while the disk is busy (storing a month of bills). Dirty until written:
// the values are written again at exit if this write never came.
void writeFileAside()
{
    Store &s = store();
    if (!s.open)
        return;
    const quint64 generation = ++s.generation;
    async::backgroundPool()->start([path = s.path, text = s.values.dump(), generation] {
        if (!writeText(path, text, generation))
            return;
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [generation] {
                if (store().generation == generation)
                    store().dirty = false;
            });
    });
}

void flushAtExit()
{
    if (store().dirty)
        writeFile();
}

void scheduleWrite()
{
    Store &s = store();
    s.dirty = true;
    if (!QCoreApplication::instance()) {
        writeFile();
        return;
    }
    if (!s.timer) {
        s.timer = new QTimer(QCoreApplication::instance());
        s.timer->setSingleShot(true);
        s.timer->setInterval(kWriteDelayMs);
        QObject::connect(s.timer, &QTimer::timeout, [] { writeFileAside(); });
        QObject::connect(s.timer, &QObject::destroyed, [] { store().timer = nullptr; });
    }
    s.timer->start();
}

// The stored value, or null when the store is closed or the key absent.
const json *find(const QString &key)
{
    Store &s = store();
    if (!s.open) {
        logger::w(QStringLiteral("preferences: read before the store is open"));
        return nullptr;
    }
    auto it = s.values.find(keyOf(key));
    if (it == s.values.end())
        return nullptr;
    return &*it;
}

bool put(const QString &key, json value)
{
    Store &s = store();
    if (!s.open) {
        logger::w(QStringLiteral("preferences: save before the store is open"));
        return false;
    }
    s.values[keyOf(key)] = std::move(value);
    scheduleWrite();
    return true;
}

// The stored value when it is of the wanted type; one of another type is logged and read as absent.
const json *findTyped(const QString &key, bool (*isWanted)(const json &), const char *wanted)
{
    const json *v = find(key);
    if (v && !isWanted(*v)) {
        logger::w(QStringLiteral("preferences: %1 does not hold %2").arg(key, QLatin1String(wanted)));
        return nullptr;
    }
    return v;
}

std::optional<qint64> getInt(const QString &key)
{
    const json *v = findTyped(key, [](const json &j) { return j.is_number_integer(); }, "an integer");
    return v ? std::optional<qint64>(v->get<qint64>()) : std::nullopt;
}

std::optional<double> getDouble(const QString &key)
{
    const json *v = findTyped(key, [](const json &j) { return j.is_number(); }, "a number");
    return v ? std::optional<double>(v->get<double>()) : std::nullopt;
}

std::optional<QString> getString(const QString &key)
{
    const json *v = findTyped(key, [](const json &j) { return j.is_string(); }, "a text");
    return v ? std::optional<QString>(QString::fromStdString(v->get<std::string>())) : std::nullopt;
}

// A default applies only when it is true and nothing is stored; otherwise only a stored 1 is true.
bool getBool(const QString &key, bool defaultTrue)
{
    const json *v = find(key);
    if (!v)
        return defaultTrue;
    return v->is_number_integer() && v->get<qint64>() == 1;
}

} // namespace

bool KV::init()
{
    Store &s = store();
    if (s.open)
        return true;
    s.path = defaultPath();
    const QString dir = QFileInfo(s.path).absolutePath();
    if (!private_files::makeFolder(dir)) {
        logger::w(QStringLiteral("preferences: cannot create %1").arg(dir));
        return false;
    }
    s.values = json::object();
    QFile file(s.path);
    if (file.exists()) {
        // A file that is there but cannot be read is not damaged: starting on defaults would
        // later write over the user's settings.
        if (!file.open(QIODevice::ReadOnly)) {
            logger::w(QStringLiteral("preferences: cannot read %1: %2").arg(s.path, file.errorString()));
            return false;
        }
        const QByteArray bytes = file.readAll();
        const bool readOk = file.error() == QFileDevice::NoError;
        file.close();
        if (!readOk) {
            logger::w(QStringLiteral("preferences: cannot read %1: %2").arg(s.path, file.errorString()));
            return false;
        }
        bool ok = false;
        try {
            json parsed = json::parse(bytes.constData(), bytes.constData() + bytes.size());
            if (parsed.is_object()) {
                s.values = std::move(parsed);
                ok = true;
            }
        } catch (const json::exception &) {
        }
        if (!ok) {
            // Keep the damaged file for the user; never write over it. If it cannot be moved
            // aside, every later save would fail: stop instead.
            const QString aside = s.path + QStringLiteral(".damaged-") + QString::number(kclock::nowMs());
            if (!QFile::rename(s.path, aside)) {
                logger::w(QStringLiteral("preferences: %1 is damaged and cannot be set aside").arg(s.path));
                s.values = json::object();
                return false;
            }
            logger::d(QStringLiteral("preferences: %1 could not be read; kept as %2, starting with defaults")
                          .arg(s.path, aside));
        }
    }
    s.open = true;
    s.dirty = false;
    static bool exitHookAdded = false;
    if (!exitHookAdded) {
        exitHookAdded = true;
        std::atexit(flushAtExit);
        if (QCoreApplication::instance())
            qAddPostRoutine(flushAtExit);
    }
    return true;
}

bool KV::isOpen() { return store().open; }

bool KV::flush()
{
    Store &s = store();
    if (s.timer)
        s.timer->stop();
    return s.dirty ? writeFile() : s.open;
}

void KV::closeForTest()
{
    Store &s = store();
    if (s.timer)
        s.timer->stop();
    {
        // A write still to come in the background is of this store: it is not made.
        QMutexLocker lock(&disk().mutex);
        disk().written = s.generation;
    }
    s.open = false;
    s.dirty = false;
    s.values = json::object();
}

QString KV::filePath() { return store().path.isEmpty() ? defaultPath() : store().path; }

QString KV::userKey(const QString &key)
{
    const QString uid = session_hooks::userIdOrEmpty();
    return uid.isEmpty() ? key : uid + QLatin1Char('_') + key;
}

std::optional<qint64> KV::getSysInt(const QString &key) { return getInt(key); }
std::optional<double> KV::getSysDouble(const QString &key) { return getDouble(key); }
bool KV::getSysBool(const QString &key, std::optional<bool> defV) { return getBool(key, defV.value_or(false)); }

std::optional<QString> KV::getSysString(const QString &key, std::optional<QString> def)
{
    auto v = getString(key);
    return v ? v : def;
}

bool KV::saveSysInt(const QString &key, qint64 value) { return put(key, value); }
bool KV::saveSysDouble(const QString &key, double value) { return put(key, value); }
bool KV::saveSysBool(const QString &key, bool value) { return put(key, qint64(value ? 1 : 0)); }

bool KV::saveSysString(const QString &key, const std::optional<QString> &value)
{
    if (!value)
        return removeSys(key);
    return put(key, value->toStdString());
}

bool KV::removeSys(const QString &key)
{
    Store &s = store();
    if (!s.open)
        return false;
    if (s.values.erase(keyOf(key)) > 0)
        scheduleWrite();
    return true;
}

int KV::removeKeysWithPrefix(const QString &prefix)
{
    Store &s = store();
    if (!s.open || prefix.isEmpty())
        return 0;
    const std::string p = prefix.toStdString();
    std::vector<std::string> doomed;
    for (auto it = s.values.begin(); it != s.values.end(); ++it)
        if (it.key().rfind(p, 0) == 0)
            doomed.push_back(it.key());
    for (const auto &k : doomed)
        s.values.erase(k);
    if (!doomed.empty())
        scheduleWrite();
    return int(doomed.size());
}

bool KV::containsSysKey(const QString &key) { return containsKey(key); }

bool KV::containsKey(const QString &key)
{
    Store &s = store();
    return s.open && s.values.contains(keyOf(key));
}

std::optional<qint64> KV::getUserInt(const QString &key, std::optional<qint64> def)
{
    auto v = getInt(userKey(key));
    return v ? v : def;
}

bool KV::getUserBool(const QString &key, bool def) { return getBool(userKey(key), def); }

std::optional<QString> KV::getUserString(const QString &key, std::optional<QString> def)
{
    return getSysString(userKey(key), std::move(def));
}

bool KV::saveUserInt(const QString &key, qint64 value) { return saveSysInt(userKey(key), value); }
bool KV::saveUserBool(const QString &key, bool value) { return saveSysBool(userKey(key), value); }
bool KV::saveUserString(const QString &key, const std::optional<QString> &value)
{
    return saveSysString(userKey(key), value);
}
bool KV::removeUser(const QString &key) { return removeSys(userKey(key)); }

QString KVKeys::getCategoryRefreshTime(qint64 bookId, int categoryType)
{
    return QStringLiteral("refresh_cate_%1_%2").arg(bookId).arg(categoryType);
}
