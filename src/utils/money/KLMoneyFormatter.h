#pragma once
#include "utils/money/InputFormatter.h"

#include <QLocale>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// Money text in the device locale: its decimal and thousands separators (read once per run),
// Western digits everywhere, halves rounded away from zero.
class KLMoneyFormatter {
public:
    // The locale code used for number symbols ("de_DE", or the language alone), absent when the
    // locale data knows neither and the default format is used.
    static std::optional<QString> getLocalCode();

    // A non-negative value with `decimals` digits after the separator (none when keepInt and
    // the value is whole); thousands grouped only when withThousands. Every finite value reads
    // back as itself, however large; NaN and infinities give "--".
    static QString format(double value, qint64 decimals, bool keepInt, bool withThousands);

    // Empty text gives 0.0; bad text (also NaN and infinities) gives defValue.
    static double string2Double(const QString &text, double defValue = 0.0);
    static double _parseCompat(const QString &text, double defValue);

    // "0" + separator + "00": the placeholder of empty money fields.
    static QString getEmptyMoneyHint();
    // The precision limit and a length limit for money fields.
    static std::vector<std::shared_ptr<InputFormatter>> getInputFormatterForMoney(int decimal = 2, int length = 12);
    static QString debugInfo();

    static QLocale formatter();
    static QString decimalSeparator();
    static QString thousandSeparator();

    // Reads the separators again from the given locale (tests; the program reads the system
    // locale once).
    static void useLocale(const QLocale &locale);
};
