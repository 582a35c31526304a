#pragma once
#include <QByteArray>
#include <QTemporaryFile>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace test_stderr {
// Runs the action with the error stream going to a file; returns what was written there.
inline QByteArray capture(const std::function<void()> &action)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    std::fflush(stderr);
    const int saved = dup(fileno(stderr));
    dup2(file.handle(), fileno(stderr));
    action();
    std::fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);
    file.seek(0);
    return file.readAll();
}
} // namespace test_stderr
