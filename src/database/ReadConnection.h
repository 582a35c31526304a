#pragma once
#include <QString>

// A read-only connection of the calling worker thread to the local database file. While the
// scope lives, every query the access classes make on that thread goes through it, so long
// reads never hold the GUI thread. Make it on the worker thread itself; the GUI thread must have
// opened the file once before (it creates and upgrades the schema).
class ReadConnectionScope {
public:
    ReadConnectionScope() : ReadConnectionScope(false) {}
    ~ReadConnectionScope();
    ReadConnectionScope(const ReadConnectionScope &) = delete;
    ReadConnectionScope &operator=(const ReadConnectionScope &) = delete;
    bool isOpen() const { return m_open; }

protected:
    explicit ReadConnectionScope(bool writable);

private:
    QString m_name;
    bool m_open = false;
};

// The same for a worker that writes: a connection of its own that may change the file, so a large
// write (a server answer stored for a whole range) never holds the GUI thread. SQLite lets one
// connection write at a time; the other waits for it for a moment.
class WriteConnectionScope : public ReadConnectionScope {
public:
    WriteConnectionScope() : ReadConnectionScope(true) {}
};

namespace read_connection {
// The calling thread's own connection name; empty on threads without a ReadConnectionScope.
QString ofThisThread();
} // namespace read_connection
