#pragma once
#include <QString>
#include <stdexcept>

// A failed database statement, or a database file that cannot be used. Access classes let it
// reach their caller, who decides what to show.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
