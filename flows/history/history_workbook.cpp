#include "flows/history/history_workbook.h"

#include "flows/history/export_columns.h"

#include <QFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <memory>

namespace ftq {
namespace {

constexpr lxw_col_t columnCount = exportColumnCount;

// Excel holds at most this many characters in a cell.
constexpr qsizetype cellCharacters = 32767;
// Column widths are counted in widths of "0"; a column grows no wider than this.
constexpr double widestColumn = 60;

// Closing also frees the workbook, so one given up half-way is closed too.
struct WorkbookCloser
{
    void operator()(lxw_workbook *workbook) const { workbook_close(workbook); }
};

// A cell's text, cut to what a cell can hold (the library counts code points).
QByteArray cellText(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    qsizetype characters = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if ((utf8[i] & 0xC0) != 0x80 && ++characters > cellCharacters) {
            utf8.truncate(i);
            break;
        }
    }
    return utf8;
}

// How many "0" widths the longest line of `text` takes: Chinese characters are two wide.
double shownWidth(const QString &text)
{
    double widest = 0;
    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        double width = 0;
        for (const char32_t c : line.toUcs4())
            width += c >= 0x2E80 ? 2 : 1;
        widest = std::max(widest, width);
    }
    return widest;
}

// Local time to the second, as the window shows it: a fraction would round the shown seconds.
lxw_datetime cellTime(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    return {local.date().year(), local.date().month(),  local.date().day(),
            local.time().hour(), local.time().minute(), double(local.time().second())};
}

} // namespace

bool writeHistoryWorkbook(const QString &path, std::span<const LookupEntry> entries)
{
    if (entries.size() + 1 > LXW_ROW_MAX)
        return false;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options options{};
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(
        workbook_new_opt(file.constData(), &options));
    if (!workbook)
        return false;
    const QByteArray sheetName = fromProgramText(historyText::exportName).toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(workbook.get(), sheetName.constData());
    lxw_format *headerFormat = workbook_add_format(workbook.get());
    lxw_format *textFormat = workbook_add_format(workbook.get());
    lxw_format *timeFormat = workbook_add_format(workbook.get());
    if (!sheet || !headerFormat || !textFormat || !timeFormat)
        return false;
    format_set_bold(headerFormat);
    format_set_bottom(headerFormat, LXW_BORDER_THIN);
    // Text cells stay text, also when the user edits one: "0012" does not become 12.
    format_set_num_format(textFormat, "@");
    format_set_num_format(timeFormat, "yyyy-mm-dd hh:mm:ss");
    lxw_doc_properties properties{};
    QByteArray title = sheetName;
    properties.title = title.data();
    workbook_set_properties(workbook.get(), &properties);

    lxw_error error = LXW_NO_ERROR;
    const auto check = [&error](lxw_error result) {
        if (error == LXW_NO_ERROR)
            error = result;
    };
    std::array<double, columnCount> widths{};
    for (lxw_col_t column = 0; column < columnCount; ++column) {
        const QString header = fromProgramText(exportHeaders[column]);
        check(worksheet_write_string(sheet, 0, column, header.toUtf8().constData(), headerFormat));
        // Room for the filter's button beside the header.
        widths[column] = shownWidth(header) + 3;
    }
    widths[0] = std::max(widths[0], 20.0); // "2026-03-02 09:12:00" and a little room

    lxw_row_t row = 1;
    for (const LookupEntry &entry : entries) {
        if (entry.time.isValid()) {
            lxw_datetime time = cellTime(entry.time);
            check(worksheet_write_datetime(sheet, row, 0, &time, timeFormat));
        }
        // Column 0, the time, is the date cell above.
        const std::array<QString, exportColumnCount> texts = exportTexts(entry);
        for (lxw_col_t column = 1; column < columnCount; ++column) {
            // An empty text leaves the cell empty, as the window shows nothing there.
            if (texts[column].isEmpty())
                continue;
            check(worksheet_write_string(sheet, row, column, cellText(texts[column]).constData(),
                                         textFormat));
            widths[column] = std::max(widths[column], shownWidth(texts[column]) + 1);
        }
        ++row;
    }

    for (lxw_col_t column = 0; column < columnCount; ++column)
        check(worksheet_set_column(sheet, column, column, std::min(widths[column], widestColumn),
                                   column == 0 ? timeFormat : textFormat));
    worksheet_freeze_panes(sheet, 1, 0);
    check(worksheet_autofilter(sheet, 0, 0, row - 1, columnCount - 1));

    // Closing writes the file.
    const lxw_error closed = workbook_close(workbook.release());
    return error == LXW_NO_ERROR && closed == LXW_NO_ERROR;
}

} // namespace ftq
