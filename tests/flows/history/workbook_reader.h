#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

// What a spreadsheet reader (openpyxl, through read_workbook.py) makes of an .xlsx file, for
// tests that check a workbook the way its users will open it. WORKBOOK_READER and PYTHON3 are
// set by the build.
namespace ftq::testing {

struct WorkbookCell
{
    QString type; // "s" text, "n" number, "d" date, "f" formula ...
    QJsonValue value;
    QString format;
};

struct ReadWorkbook
{
    QString error; // empty when the file was read
    QJsonObject whole;

    // The cell of the first sheet at `row` and `column` (both from 0); an empty type when empty.
    WorkbookCell cell(int row, int column) const
    {
        const QJsonValue value = whole[QLatin1String("rows")][row][column];
        if (!value.isObject())
            return {};
        const QJsonObject cell = value.toObject();
        return {cell[QLatin1String("type")].toString(), cell[QLatin1String("value")],
                cell[QLatin1String("format")].toString()};
    }
    qsizetype rowCount() const { return whole[QLatin1String("rows")].toArray().size(); }
};

inline ReadWorkbook readWorkbook(const QString &path)
{
    QProcess reader;
    reader.start(QStringLiteral(PYTHON3), {QStringLiteral(WORKBOOK_READER), path});
    ReadWorkbook read;
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit ||
        reader.exitCode() != 0) {
        read.error = QStringLiteral("the reader failed: ") + reader.errorString() +
                     QString::fromUtf8(reader.readAllStandardError());
        return read;
    }
    QJsonParseError parsed;
    read.whole = QJsonDocument::fromJson(reader.readAllStandardOutput(), &parsed).object();
    if (parsed.error != QJsonParseError::NoError)
        read.error = parsed.errorString();
    return read;
}

} // namespace ftq::testing
