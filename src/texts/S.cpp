#include "texts/S.h"

QString S::app_name() { return QStringLiteral("柯萝HD"); }
