#include "utils/IdGen.h"

#include "utils/Clock.h"

#include <QRandomGenerator>
#include <QString>

namespace id_gen {

qint64 next()
{
    const qint64 ms = kclock::nowMs();
    const qint64 tail = 10000 + qint64(QRandomGenerator::global()->bounded(10000));
    return (QString::number(ms) + QString::number(tail)).toLongLong();
}

} // namespace id_gen
