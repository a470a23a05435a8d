#pragma once

// Every fault that reading a price file can find, as the PriceFileError it
// throws: the reader's messages in one place, in English with their
// arguments apart, for the catalog to put in the user's language. A cell
// or a name in a message is shown cut short and with its control
// characters escaped, so that every message is one short line.

#include <cstddef>
#include <string_view>

#include "price_files/price_file_error.h"

namespace backtest {

enum class CellColumn { kClose, kVolume, kAdjustedClose, kAdjustedVolume };

PriceFileError NeitherEncoding(std::size_t line);
PriceFileError HalfACharacter(std::size_t line);
PriceFileError UnclosedQuote(std::size_t quote_line);
PriceFileError LineTooLong(std::size_t line);
PriceFileError NoHeader();
PriceFileError NoHeaderInFirstLines();
PriceFileError NoDateColumn(std::size_t header_line);
PriceFileError NoteBeforeRows(std::size_t line);
PriceFileError TooFewFields(std::size_t line, std::size_t fields);
PriceFileError UnreadableDate(std::size_t line, std::string_view cell);
PriceFileError DateAgain(std::size_t line, std::size_t first_line);
PriceFileError NotANumber(std::size_t line, CellColumn column, std::string_view cell);
PriceFileError TooLarge(std::size_t line, CellColumn column, std::string_view cell);
PriceFileError TooManyLines(std::size_t line);
PriceFileError CannotRead(int error_number);
PriceFileError PipeCannotBeReadAgain();
PriceFileError ChangedWhileRead();
PriceFileError ExcelWorkbook();
PriceFileError NoVolumeColumn(std::size_t header_line);
// A stock with fewer days than the four a backtest needs.
PriceFileError TooFewDays(std::size_t days);

}  // namespace backtest
