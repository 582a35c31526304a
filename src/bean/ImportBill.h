#pragma once
#include "bean/Bill.h"

// One preview bill of an import, with the category name the source file gave it.
class ImportBill : public Bill {
public:
    std::optional<QString> catename;
    static ImportBill fromJson(const Json &m);
};
