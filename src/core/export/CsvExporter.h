#pragma once
#include "bean/Bill.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

// Raised when the export file cannot be created, written or flushed.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const std::string &what) : std::runtime_error(what) {}
};

// An exporter of one kind of data to one file.
class IExporter {
public:
    virtual ~IExporter() = default;
    // Completes with true once the file is written; a failure throws ExportError.
    virtual QCoro::Task<bool> startExport(QList<Bill> bills) = 0;
};

// Writes a finished text to its target file.
class BaseExporter : public IExporter {
public:
    explicit BaseExporter(QString path) : m_path(std::move(path)) {}
    const QString &path() const { return m_path; }
    // Replaces the file with the bytes in one step: a failure leaves no partial file. Throws
    // ExportError.
    void save2File(const QByteArray &bytes) const;

protected:
    QString m_path;
};

// The bills as a CSV text of 15 columns: UTF-8 without byte-order mark, rows ended by CR LF
// (none after the last), cells quoted only when they hold a comma, a quote or a line break.
class CsvExporter : public BaseExporter {
public:
    // baseCurrency: the code written for bills without a currency of their own.
    CsvExporter(QString path, QString baseCurrency);

    QCoro::Task<bool> startExport(QList<Bill> bills) override;

    static QStringList getCsvTitle();
    // The 15 cells of one bill, as written before quoting.
    QStringList parseData(const Bill &bill) const;
    static QString parseBillFlag(const std::optional<BillExtra> &extra);
    static QString parseRealImageUrls(const std::optional<QList<QString>> &keys);
    // The whole file's bytes.
    QByteArray buildCsv(const QList<Bill> &bills) const;

    // Shortest text that reads back as the value; ".0" added to whole numbers; exponent form
    // from 1e21 up and below 1e-6.
    static QString numberText(double value);
    // Appends one cell: control characters other than tab, CR and LF are dropped; a text cell
    // that a spreadsheet would run as a formula (one starting with = + - @ or their fullwidth
    // forms, also after blanks, or with a tab or CR) gets a leading "'"; then a cell holding a
    // comma, quote, CR or LF is quoted with inner quotes doubled.
    static void appendCell(QByteArray &out, const QString &cell, bool textColumn);

private:
    QString m_baseCurrency;
};

namespace ExportFactory {
std::unique_ptr<CsvExporter> getExporter(const QString &path, const QString &baseCurrency);
}

namespace export_file {
// The folder exports go to (the user's downloads folder), created when missing; empty when the
// system has none.
QString getFileSaveDirectory();
// "Kelora_" + local yyyy-MM-dd-HH-mm + ".csv".
QString fileName(qint64 nowSec);
// The path in the folder for an export at that time; a name already taken gets "_2", "_3", ...
// before its extension so no earlier export is replaced.
QString uniquePath(const QString &folder, qint64 nowSec);
} // namespace export_file
