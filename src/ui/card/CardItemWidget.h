#pragma once
#include "bean/Card.h"

#include <QRect>
#include <QString>

class QPainter;
struct Theme;

// The row of one card: the bank, then type, holder and remark, then the number as stored.
namespace card_item {
constexpr int kRowHeight = 104;  // 12 above the card
QString detailLine(const Card &card);
void paint(QPainter &p, const QRect &row, const Card &card, const Theme &t, bool withHandle, bool lifted = false);
// The drag handle of a row (at its end).
QRect handleRect(const QRect &row);
} // namespace card_item
