#pragma once
#include "bean/json_utils.h"

// The file an import pack came from.
class ImportPackInfo {
public:
    std::optional<QString> name;
    static std::optional<ImportPackInfo> fromJson(const Json &m);
};
