#pragma once
#include <QByteArray>
#include <QtGlobal>
#include <ctime>

// Runs the enclosed code in another local time zone (an IANA name), restoring the previous one
// when it ends.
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
