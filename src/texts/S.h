#pragma once
#include <QString>

// Getters of the localised texts.
class S {
public:
    static QString app_name();
};
