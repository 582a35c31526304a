/*
 * Joins a column for 0 to 23 and one for 0 to 59 into a single time of day that lives only in
 * those columns, and reports a change in either together with the other's current value.
 */
#include "ui/widget/picker/TimeWheel.h"

#include "ui/common/StyledLabel.h"
#include "ui/widget/picker/WheelColumn.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

TimeWheel::TimeWheel(const QTime &start, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("timeWheel"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    m_hour = new WheelColumn(0, 23, start.hour(), this);
    m_hour->setObjectName(QStringLiteral("hourWheel"));
    m_minute = new WheelColumn(0, 59, start.minute(), this);
    m_minute->setObjectName(QStringLiteral("minuteWheel"));
    auto *colon = new StyledLabel(QStringLiteral(":"), [](const Theme &th) { return th.bodyMedium.withSize(20); }, this);
    row->addWidget(m_hour);
    row->addWidget(colon);
    row->addWidget(m_minute);
    row->addStretch(1);
    connect(m_hour, &WheelColumn::valueChanged, this, [this](int h) { emit timeChanged(h, m_minute->value()); });
    connect(m_minute, &WheelColumn::valueChanged, this, [this](int m) { emit timeChanged(m_hour->value(), m); });
}

QTime TimeWheel::time() const { return QTime(m_hour->value(), m_minute->value()); }

void TimeWheel::setTime(const QTime &t)
{
    // Setting the hour would otherwise emit timeChanged with the new hour and the old minute. The
    // columns still clamp: an invalid QTime gives -1 for both parts, which ends at the lowest
    // allowed value.
    QSignalBlocker bh(m_hour), bm(m_minute);
    m_hour->setValue(t.hour());
    m_minute->setValue(t.minute());
}

QString TimeWheel::text() const { return time().toString(QStringLiteral("HH:mm")); }
