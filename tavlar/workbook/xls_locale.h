// The system's currency, date and time conventions that a workbook carries in
// its built-in number formats.
#pragma once

#include <string>
#include <string_view>

namespace tavlar {

// Currency and date/time conventions, in the terms of the workbook's number
// formats (CurrencyFormat 0..3 and NegCurrFormat 0..15 as in the Windows
// regional settings).
struct TXLSLocale {
    std::string CurrencySymbol = "$";
    int CurrencyFormat = 0;
    int NegCurrFormat = 0;
    std::string ShortDateFormat = "mm/dd/yy";
    std::string ShortTimeFormat = "hh:mm:ss";
};

// The conventions of the user's environment (LC_MONETARY, LC_TIME); the
// defaults above where the environment names no usable locale or no currency.
TXLSLocale xls_system_locale();

// Number format text of a currency with no or two decimals.
std::string xls_currency_format(const TXLSLocale& locale, bool two_decimals);

// Translates a strftime date or time pattern into a number format text.
std::string xls_format_from_strftime(std::string_view pattern);

} // namespace tavlar
