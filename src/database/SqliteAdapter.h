#pragma once

// Selects the SQLite library the process uses. Start-up calls it once before the first
// database access.
class SqliteAdapter {
public:
    static void initDB();
    // True once initDB has found the SQLite driver.
    static bool isReady();
};
