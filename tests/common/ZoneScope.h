#pragma once
// Runs the local time of the process in another zone for the life of the scope.
#include <QByteArray>
#include <QtGlobal>
#include <ctime>

class ZoneScope {
public:
    explicit ZoneScope(const char *tz) : m_old(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~ZoneScope()
    {
        qputenv("TZ", m_old);
        tzset();
    }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    QByteArray m_old;
};
