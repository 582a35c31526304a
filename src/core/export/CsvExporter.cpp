#include "core/export/CsvExporter.h"

#include "utils/PrivateFiles.h"
#include "utils/date_utils.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QCoroFuture>
#include <QPromise>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>

void BaseExporter::save2File(const QByteArray &bytes) const
{
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        throw ExportError("cannot create " + m_path.toStdString() + ": " + file.errorString().toStdString());
    // The bills are the user's own, in a folder others may read: the file is for its owner.
    if (!file.setPermissions(private_files::kFileMode)) {
        const std::string why = file.errorString().toStdString();
        file.cancelWriting();
        throw ExportError("cannot protect " + m_path.toStdString() + ": " + why);
    }
    if (file.write(bytes) != bytes.size()) {
        const std::string why = file.errorString().toStdString();
        file.cancelWriting();
        throw ExportError("cannot write " + m_path.toStdString() + ": " + why);
    }
    if (!file.commit())
        throw ExportError("cannot save " + m_path.toStdString() + ": " + file.errorString().toStdString());
}

CsvExporter::CsvExporter(QString path, QString baseCurrency)
    : BaseExporter(std::move(path)), m_baseCurrency(std::move(baseCurrency))
{
}

QStringList CsvExporter::getCsvTitle()
{
    return {QStringLiteral("DataId"), QStringLiteral("时间"),   QStringLiteral("分类"),   QStringLiteral("类型"),
            QStringLiteral("金额"),   QStringLiteral("币种"),   QStringLiteral("账户1"),  QStringLiteral("账户2"),
            QStringLiteral("备注"),   QStringLiteral("已报销"), QStringLiteral("手续费"), QStringLiteral("优惠券"),
            QStringLiteral("记账者"), QStringLiteral("账单标记"), QStringLiteral("账单图片")};
}

QString CsvExporter::numberText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    // The shortest round-trip digits and their exponent, then laid out by magnitude.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const auto ePos = sci.find('e');
    std::string digits = sci.substr(0, ePos);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exp = std::stoi(sci.substr(ePos + 1));
    std::string out = value < 0 ? "-" : "";
    const double mag = std::fabs(value);
    if (mag >= 1e21 || mag < 1e-6) {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += '.' + digits.substr(1);
        out += 'e';
        out += exp < 0 ? '-' : '+';
        out += std::to_string(std::abs(exp));
    } else if (exp < 0) {
        out += "0.";
        out.append(size_t(-exp - 1), '0');
        out += digits;
    } else if (size_t(exp) + 1 >= digits.size()) {
        out += digits;
        out.append(size_t(exp) + 1 - digits.size(), '0');
        out += ".0";
    } else {
        out += digits.substr(0, size_t(exp) + 1) + '.' + digits.substr(size_t(exp) + 1);
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString CsvExporter::parseBillFlag(const std::optional<BillExtra> &extra)
{
    if (!extra)
        return QString();
    const bool notCount = extra->isHasFlag(1), notBudget = extra->isHasFlag(2);
    if (notCount && notBudget)
        return QStringLiteral("不计收支&预算");
    if (notCount)
        return QStringLiteral("不计收支");
    if (notBudget)
        return QStringLiteral("不计预算");
    return QString();
}

QString CsvExporter::parseRealImageUrls(const std::optional<QList<QString>> &keys)
{
    if (!keys || keys->isEmpty())
        return QString();
    QString out;
    for (const QString &k : *keys) {
        if (!out.isEmpty())
            out += QLatin1Char(',');
        // A full address is written as stored: the file only names it, nothing is fetched.
        const bool full = k.startsWith(QLatin1String("https://")) || k.startsWith(QLatin1String("http://"));
        out += full ? k : Bill::getImageUrls(k, false);
    }
    return out;
}

QStringList CsvExporter::parseData(const Bill &bill) const
{
    QStringList cells;
    cells.reserve(15);
    cells << QStringLiteral("kl") + QString::number(bill.id.value_or(0));
    cells << date_utils::time2DateTime(bill.time.value_or(0));
    // "其它" stands for a bill without a category; a category without a name is an empty cell.
    cells << (bill.category ? bill.category->name.value_or(QString()) : QStringLiteral("其它"));
    cells << bill.getTitle(false);
    cells << numberText(bill.money.value_or(0.0));
    const auto &ce = bill.extra ? bill.extra->currencyExtra : std::nullopt;
    cells << (ce && ce->ss ? *ce->ss : m_baseCurrency);
    cells << bill.fromact.value_or(QString());
    cells << bill.targetact.value_or(QString());
    cells << bill.remark.value_or(QString());
    cells << (bill.type == 5 && bill.hasBaoxiaoed() ? QStringLiteral("是") : QString());
    const double fee = bill.extra ? bill.extra->transfee.value_or(0.0) : 0.0;
    cells << (fee > 0 ? numberText(fee) : QString());
    cells << (fee < 0 ? numberText(-fee) : QString());
    cells << bill.userName.value_or(QString());
    cells << parseBillFlag(bill.extra);
    cells << parseRealImageUrls(bill.images);
    return cells;
}

namespace {
// Control characters from server data would reach whatever opens the file (NUL ends a cell in
// some readers, ESC starts terminal sequences): they are dropped. Tab, CR and LF stay: tab is
// plain cell content, and a cell with CR or LF is quoted.
QString withoutControls(const QString &cell)
{
    auto dropped = [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n') || (u >= 0x7F && u <= 0x9F);
    };
    if (std::none_of(cell.begin(), cell.end(), dropped))
        return cell;
    QString out;
    out.reserve(cell.size());
    for (const QChar c : cell)
        if (!dropped(c))
            out += c;
    return out;
}

bool startsFormula(char16_t c)
{
    switch (c) {
    case u'=': case u'+': case u'-': case u'@':
    case u'\uFF1D': case u'\uFF0B': case u'\uFF0D': case u'\uFF20': // fullwidth forms, read as the same
        return true;
    default:
        return false;
    }
}

// Whether a spreadsheet would run the cell as a formula: it starts with a formula character, a
// tab or CR, or with blanks before a formula character.
bool needsGuard(const QString &cell)
{
    qsizetype i = 0;
    if (i < cell.size() && (cell[i] == u'\t' || cell[i] == u'\r'))
        return true;
    while (i < cell.size() && (cell[i] == u' ' || cell[i] == u'\u3000' || cell[i] == u'\u00A0'))
        ++i;
    return i < cell.size() && startsFormula(cell[i].unicode());
}
} // namespace

void CsvExporter::appendCell(QByteArray &out, const QString &text, bool textColumn)
{
    const QString cell = withoutControls(text);
    const QByteArray u = cell.toUtf8();
    const bool guard = textColumn && needsGuard(cell);
    bool quote = false;
    for (const char c : u) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        if (guard)
            out += '\'';
        out += u;
        return;
    }
    out += '"';
    if (guard)
        out += '\'';
    for (const char c : u) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

namespace {
// Columns whose cells are free text (category, currency code, accounts, remark, recorder,
// pictures).
constexpr bool kTextColumn[15] = {false, false, true,  false, false, true,  true, true,
                                  true,  false, false, false, true,  false, true};
} // namespace

QByteArray CsvExporter::buildCsv(const QList<Bill> &bills) const
{
    QByteArray out;
    out.reserve(qsizetype(200) * (bills.size() + 1));
    const QStringList title = getCsvTitle();
    for (int i = 0; i < title.size(); ++i) {
        if (i)
            out += ',';
        appendCell(out, title.at(i), false);
    }
    for (const Bill &bill : bills) {
        out += "\r\n";
        const QStringList cells = parseData(bill);
        for (int i = 0; i < cells.size(); ++i) {
            if (i)
                out += ',';
            appendCell(out, cells.at(i), kTextColumn[i]);
        }
    }
    return out;
}

QCoro::Task<bool> CsvExporter::startExport(QList<Bill> bills)
{
    // Building and writing a large export takes longer than a frame: it runs on a worker. The
    // future tells the end even when the worker is done before anyone waits for it.
    auto error = std::make_shared<std::exception_ptr>();
    QPromise<void> promise;
    QFuture<void> done = promise.future();
    promise.start();
    std::unique_ptr<QThread> worker(QThread::create([this, bills, error, p = std::move(promise)]() mutable {
        try {
            save2File(buildCsv(bills));
        } catch (...) {
            *error = std::current_exception();
        }
        p.finish();
    }));
    worker->start();
    co_await done;
    worker->wait();
    if (*error)
        std::rethrow_exception(*error);
    co_return true;
}

namespace ExportFactory {
std::unique_ptr<CsvExporter> getExporter(const QString &path, const QString &baseCurrency)
{
    return std::make_unique<CsvExporter>(path, baseCurrency);
}
} // namespace ExportFactory

namespace export_file {

QString getFileSaveDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return QString();
    return dir;
}

QString fileName(qint64 nowSec)
{
    return QStringLiteral("Kelora_") + date_utils::time2DateTimeNoSecond(nowSec, false) + QStringLiteral(".csv");
}

QString uniquePath(const QString &folder, qint64 nowSec)
{
    const QString name = fileName(nowSec);
    const QString stem = name.chopped(4);
    QString path = folder + QDir::separator() + name;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + QDir::separator() + stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".csv");
    return path;
}

} // namespace export_file
