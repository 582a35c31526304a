#pragma once
#include "bean/json_utils.h"

#include <QByteArray>
#include <string>

namespace json_utils {

// The deepest nesting of arrays and objects read from text that comes from outside. Real
// replies nest a handful of levels; a deeper text is refused before it costs memory (every level
// takes far more than its one byte of text) or a deep recursion when the value is copied.
constexpr int kMaxJsonDepth = 256;
// Reads JSON text as Json::parse does; a text nested deeper than kMaxJsonDepth throws
// Json::parse_error like any other text that is no JSON.
Json parseBounded(const char *first, const char *last);
inline Json parseBounded(const std::string &text) { return parseBounded(text.data(), text.data() + text.size()); }
inline Json parseBounded(const QByteArray &text) { return parseBounded(text.constData(), text.constData() + text.size()); }

} // namespace json_utils
