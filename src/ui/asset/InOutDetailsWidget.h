#pragma once
#include "bean/billlist/StatSet.h"

#include <QMenu>
#include <QStringList>

// The breakdown of a group of an account's bills: what flowed in and out, part by part, as a
// pop-up under the group's header. Its entries only inform; none can be chosen. Deleted once
// closed.
class InOutDetailsWidget : public QMenu {
    Q_OBJECT
public:
    InOutDetailsWidget(const StatSet &set, QWidget *parent);

    // The entries in order: the title, then the inflow parts, then the outflow parts ("" for a
    // divider).
    static QStringList detailLines(const StatSet &set);
};
