#pragma once
// The two message tables, indexed by key. The data is generated from texts/texts.json into
// TextsData.cpp; the look-up rules are in S.cpp.
#include <QString>
#include <QStringView>

#include <optional>

namespace texts {

// One stored text: UTF-16 code units in static storage. chars == nullptr: the table lacks the key.
struct Text {
    const char16_t *chars;
    qsizetype size;
    bool fill; // holds deployment placeholders, filled in when read
};

// A token such as "{support_contact}" and the deployment value that replaces it.
struct Placeholder {
    const char16_t *token;
    const char *value;
};

// Generated: the keys in ascending byte order and both tables by key index.
extern const int kKeyCount;
extern const char *const kKeys[];
extern const Text kEnglish[];
extern const Text kChinese[];
extern const int kPlaceholderCount;
extern const Placeholder kPlaceholders[];

// The text of a key index in the current language, as its getter gives it.
QString text(int index);

// Look-ups by name, for code and tests that hold a key as data.
int keyCount();
// The index of a key; -1 for a key that does not exist.
int indexOf(QStringView key);
// The text that table "en" or "zh" stores for the key (placeholders filled); nothing when the
// table lacks the key or there is no such table.
std::optional<QString> stored(QStringView table, QStringView key);
// The number of keys table "en" or "zh" holds; 0 for any other name.
int tableSize(QStringView table);

} // namespace texts
