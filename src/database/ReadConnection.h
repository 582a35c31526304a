#pragma once
#include <QString>

// A read-only connection of the calling worker thread to the local database file. While the
// scope lives, every query the access classes make on that thread goes through it, so long
// reads never hold the GUI thread. Make it on the worker thread itself; the GUI thread must have
// opened the file once before (it creates and upgrades the schema).
class ReadConnectionScope {
public:
    ReadConnectionScope();
    ~ReadConnectionScope();
    ReadConnectionScope(const ReadConnectionScope &) = delete;
    ReadConnectionScope &operator=(const ReadConnectionScope &) = delete;
    bool isOpen() const { return m_open; }

private:
    QString m_name;
    bool m_open = false;
};

namespace read_connection {
// The calling thread's own connection name; empty on threads without a ReadConnectionScope.
QString ofThisThread();
} // namespace read_connection
