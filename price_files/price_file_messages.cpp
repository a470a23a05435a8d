/*
 * Builds each PriceFileError the reader throws from an English message whose {1}, {2}, {3}
 * placeholders are filled by arguments kept apart, so the catalog can translate the text and place
 * the arguments in it. A fault on a line carries that line's number. A fault of the whole file or
 * stream carries 0: no header, a read error, a pipe, a workbook, a change while reading, too few
 * days. Cells pass through ShownCell before they enter a message.
 */
#include "price_files/price_file_messages.h"

#include <string>

#include "price_files/fault_text.h"
#include "price_files/fields.h"
#include "price_files/price_file.h"
#include "price_files/shown_text.h"

namespace backtest {

namespace {

using messages::Msg;

// Shown cuts the cell to 40 characters and escapes control bytes, and the quotes mark where it
// starts and ends. A cell 1,2 followed by a line feed and 3 becomes "1,2\n3", and a cell of 50
// characters ends with … inside the quotes.
std::string ShownCell(std::string_view text) { return '"' + Shown(text) + '"'; }

}  // namespace

PriceFileError NeitherEncoding(std::size_t line) {
    return PriceFileError(line, Msg("the file is neither UTF-8 nor Shift_JIS"));
}

PriceFileError HalfACharacter(std::size_t line) {
    return PriceFileError(line, Msg("the UTF-16 text has half a character"));
}

PriceFileError UnclosedQuote(std::size_t quote_line) {
    return PriceFileError(quote_line, Msg("a quote opens on this line and is never closed"));
}

// The words "over 1 MiB" restate kMaxLineBytes, 1 << 20 = 1,048,576 bytes, as fixed text, so a
// change of that bound leaves them as they stand.
PriceFileError LineTooLong(std::size_t line) { return PriceFileError(line, Msg("the line is too long (over 1 MiB)")); }

PriceFileError NoHeader() {
    return PriceFileError(0, Msg("no header line names a close column ({1}) and a volume column ({2})",
                                 messages::List(kCloseNames), messages::List(kVolumeNames)));
}

// Unlike NoHeader, it names the bound of the search, kHeaderSearchLines (100), in the text.
PriceFileError NoHeaderInFirstLines() {
    return PriceFileError(0, Msg("no header line in the first {1} names a close column ({2}) and a "
                                 "volume column ({3})",
                                 std::to_string(kHeaderSearchLines), messages::List(kCloseNames),
                                 messages::List(kVolumeNames)));
}

PriceFileError NoDateColumn(std::size_t header_line) {
    return PriceFileError(header_line, Msg("no date column ({1}), and the first column does not hold dates",
                                           messages::List(kDateNames)));
}

PriceFileError NoteBeforeRows(std::size_t line) {
    return PriceFileError(line, Msg("a note (※, #, 注) comes before more rows"));
}

PriceFileError TooFewFields(std::size_t line, std::size_t fields) {
    return PriceFileError(line, Msg("the row has {1} fields, too few for the header's columns", std::to_string(fields)));
}

PriceFileError UnreadableDate(std::size_t line, std::string_view cell) {
    return PriceFileError(line, Msg("the date {1} cannot be read", ShownCell(cell)));
}

PriceFileError DateAgain(std::size_t line, std::size_t first_line) {
    return PriceFileError(line, Msg("the date of line {1} comes again", std::to_string(first_line)));
}

// Each column has its own text. kAdjustedVolume breaks out of the switch to the return below,
// which also serves any value outside the four, so every path returns. Only the adjusted close's
// text admits an empty cell.
PriceFileError NotANumber(std::size_t line, CellColumn column, std::string_view cell) {
    switch (column) {
        case CellColumn::kClose: return PriceFileError(line, Msg("the close {1} is not a number alone", ShownCell(cell)));
        case CellColumn::kVolume: return PriceFileError(line, Msg("the volume {1} is not a number alone", ShownCell(cell)));
        case CellColumn::kAdjustedClose:
            return PriceFileError(line, Msg("the adjusted close {1} is neither a number above 0 nor empty", ShownCell(cell)));
        case CellColumn::kAdjustedVolume: break;
    }
    return PriceFileError(line, Msg("the adjusted volume {1} is not a number alone", ShownCell(cell)));
}

// There are two texts only: an adjusted close is reported as a close, and a volume or an adjusted
// volume as a volume.
PriceFileError TooLarge(std::size_t line, CellColumn column, std::string_view cell) {
    const bool close = column == CellColumn::kClose || column == CellColumn::kAdjustedClose;
    return PriceFileError(line, close ? Msg("the close {1} is too large", ShownCell(cell))
                                      : Msg("the volume {1} is too large", ShownCell(cell)));
}

PriceFileError TooManyLines(std::size_t line) { return PriceFileError(line, Msg("the file has too many lines")); }

PriceFileError CannotRead(int error_number) {
    return PriceFileError(0, CannotBeRead(error_number));
}

PriceFileError PipeCannotBeReadAgain() {
    return PriceFileError(0, Msg("the text turns out to be Shift_JIS after lines read as UTF-8, and a pipe "
                                 "cannot be read again: give the file by its name"));
}

PriceFileError ExcelWorkbook() {
    return PriceFileError(0, Msg("this is an Excel workbook, not a text file: open it in Excel and save it as CSV"));
}

PriceFileError NoVolumeColumn(std::size_t header_line) {
    return PriceFileError(header_line, Msg("the header names a close column but no volume column ({1}); the "
                                           "forecast needs both",
                                           messages::List(kVolumeNames)));
}

PriceFileError ChangedWhileRead() {
    return PriceFileError(0, Msg("the file changed while it was read: read it again once it is whole"));
}

PriceFileError TooFewDays(std::size_t days) {
    return PriceFileError(0, messages::Msg("{1} trading days; a backtest needs at least 4", std::to_string(days)));
}

}  // namespace backtest
