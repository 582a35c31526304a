#pragma once
#include "bean/json_utils.h"

// A program whose export files the server can read.
class ImportPlatform {
public:
    std::optional<QString> name;
    std::optional<QString> icon;
    std::optional<qint64> id;
    static ImportPlatform fromJson(const Json &m);
};
