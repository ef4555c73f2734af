/*
 * Reads the system's currency, date and time conventions from the POSIX locale and rewrites them
 * as spreadsheet number formats. Symbol and sign placement are first reduced to Windows currency
 * codes, which the currency format builder later expands into a positive and a negative section.
 * Date and time patterns are converted from strftime notation one field at a time. Whatever the
 * locale does not supply keeps the default of the result structure.
 */
#include "xls_locale.h"

#include <climits>
#include <langinfo.h>
#include <locale.h>

namespace tavlar {
namespace {

// Windows currency-format codes from the POSIX placement of symbol and sign.
int positive_code(char cs_precedes, char sep_by_space) {
    const bool before = cs_precedes != 0;
    // CHAR_MAX is how POSIX says "not specified"; it counts as no blank.
    const bool blank = sep_by_space != 0 && sep_by_space != CHAR_MAX;
    return before ? (blank ? 2 : 0) : (blank ? 3 : 1);
}

int negative_code(char cs_precedes, char sep_by_space, char sign_posn) {
    const bool before = cs_precedes != 0;
    const bool blank = sep_by_space != 0 && sep_by_space != CHAR_MAX;
    // An unspecified or out-of-range position falls back to 1, the sign in front of number and
    // symbol.
    const int posn = (sign_posn >= 0 && sign_posn <= 4) ? sign_posn : 1;
    //                                 posn: 0   1   2   3   4
    static constexpr int codes[2][2][5] = {{{4, 5, 7, 6, 7}, {15, 8, 10, 13, 10}}, // after
                                           {{0, 1, 3, 1, 2}, {14, 9, 11, 9, 12}}}; // before
    // Symbol after the number, with a blank and sign position 1, reads codes[0][1][1] = 8, which
    // is later written as minus, number, blank, symbol. Position 0 leads to the codes with
    // parentheses: 4, 15, 0 and 14.
    return codes[before][blank][posn];
}

// These items hold a small number in the first byte of the string, not a readable character.
char langinfo_char(nl_item item, locale_t loc) {
    const char* s = nl_langinfo_l(item, loc);
    return s != nullptr ? s[0] : CHAR_MAX;
}

} // namespace

TXLSLocale xls_system_locale() {
    TXLSLocale result;
    // The empty name takes the locale from the environment, and the process's own locale stays as
    // it is. The call fails when that locale is not installed; the defaults are then returned.
    locale_t loc = newlocale(LC_MONETARY_MASK | LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr))
        return result;
    const std::string symbol = nl_langinfo_l(CURRENCY_SYMBOL, loc);
    const char p_pre = langinfo_char(P_CS_PRECEDES, loc);
    // The "C" locale has no symbol and no placement, so symbol and both codes keep their defaults
    // together rather than being mixed.
    if (!symbol.empty() && p_pre != CHAR_MAX) {
        result.CurrencySymbol = symbol;
        result.CurrencyFormat = positive_code(p_pre, langinfo_char(P_SEP_BY_SPACE, loc));
        result.NegCurrFormat =
            negative_code(langinfo_char(N_CS_PRECEDES, loc), langinfo_char(N_SEP_BY_SPACE, loc),
                          langinfo_char(N_SIGN_POSN, loc));
    }
    const std::string date = xls_format_from_strftime(nl_langinfo_l(D_FMT, loc));
    const std::string time = xls_format_from_strftime(nl_langinfo_l(T_FMT, loc));
    // A pattern made up only of skipped fields converts to nothing and must not replace the
    // default.
    if (!date.empty())
        result.ShortDateFormat = date;
    if (!time.empty())
        result.ShortTimeFormat = time;
    // Comes after the last lookup: the strings nl_langinfo_l returns belong to the locale, and
    // what is kept of them has been copied by now.
    freelocale(loc);
    return result;
}

std::string xls_currency_format(const TXLSLocale& locale, bool two_decimals) {
    // Comma and point are format codes here, not the locale's own separators.
    const std::string n = two_decimals ? "#,##0.00" : "#,##0";
    // A symbol other than "$" is quoted so that its letters (or a replacement
    // "?") are not read as format codes.
    const std::string s = locale.CurrencySymbol == "$" || locale.CurrencySymbol.empty()
                              ? locale.CurrencySymbol
                              : "\"" + locale.CurrencySymbol + "\"";
    std::string pos;
    switch (locale.CurrencyFormat) {
    case 1:
        pos = n + " " + s;
        break;
    case 2:
        pos = s + "  " + n;
        break;
    case 3:
        pos = n + "  " + s;
        break;
    default:
        pos = s + " " + n;
        break;
    }
    std::string neg;
    switch (locale.NegCurrFormat) {
    case 1:
        neg = "-" + s + n;
        break;
    case 2:
        neg = s + "-" + n;
        break;
    case 3:
        neg = s + n + "-";
        break;
    case 4:
        neg = "(" + n + s + ")";
        break;
    case 5:
        neg = "-" + n + s;
        break;
    case 6:
        neg = n + "-" + s;
        break;
    case 7:
        neg = n + s + "-";
        break;
    case 8:
        neg = "-" + n + " " + s;
        break;
    case 9:
        neg = "-" + s + " " + n;
        break;
    case 10:
        neg = n + " " + s + "-";
        break;
    case 11:
        neg = s + " " + n + "-";
        break;
    case 12:
        neg = s + " -" + n;
        break;
    case 13:
        neg = n + "- " + s;
        break;
    case 14:
        neg = "(" + s + " " + n + ")";
        break;
    case 15:
        neg = "(" + n + " " + s + ")";
        break;
    default:
        neg = "(" + s + n + ")";
        break;
    }
    // The semicolon parts the format for positive numbers from the one for negative numbers. With
    // "$", codes 0 and 1 and two decimals the result is $ #,##0.00;-$#,##0.00.
    return pos + ";" + neg;
}

// Fields become date codes and other text is quoted: "%d.%m.%Y" gives dd.mm.yyyy, and "%d de %B"
// gives dd "de" mmmm. Bytes of a multi-byte character gather in the same literal, so they stay
// together.
std::string xls_format_from_strftime(std::string_view pattern) {
    std::string out;
    std::string literal; // characters waiting to be quoted
    auto flush = [&] {
        if (!literal.empty())
            out += "\"" + literal + "\"";
        literal.clear();
    };
    auto code = [&](std::string_view c) {
        // Waiting text goes out first, or it would land behind the code that follows it.
        flush();
        out += c;
    };
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '%') {
            // Separators stand for themselves; anything else is quoted text.
            if (std::string_view(" .,:/-").find(c) != std::string_view::npos)
                code(std::string(1, c));
            else
                literal += c;
            continue;
        }
        // A lone % at the end is dropped.
        if (++i >= pattern.size())
            break;
        char f = pattern[i];
        // The modifiers E and O ask for alternative forms, which have no counterpart here, so %Ey
        // is treated as %y.
        if ((f == 'E' || f == 'O') && i + 1 < pattern.size())
            f = pattern[++i];
        switch (f) {
        case 'd':
            code("dd");
            break;
        case 'e':
            code("d");
            break;
        case 'm':
            code("mm");
            break;
        case 'y':
            code("yy");
            break;
        case 'Y':
            code("yyyy");
            break;
        case 'b':
        case 'h':
            code("mmm");
            break;
        case 'B':
            code("mmmm");
            break;
        case 'a':
            code("ddd");
            break;
        case 'A':
            code("dddd");
            break;
        // Both hours share one code, since a spreadsheet switches to the 12-hour clock only when
        // AM/PM is in the format.
        case 'H':
        case 'I':
            code("hh");
            break;
        case 'k':
        case 'l':
            code("h");
            break;
        // Same code as the month; the reader takes it for minutes next to hours or seconds.
        case 'M':
            code("mm");
            break;
        case 'S':
            code("ss");
            break;
        case 'p':
            code("AM/PM");
            break;
        case 'P':
            code("am/pm");
            break;
        case 'T':
            code("hh:mm:ss");
            break;
        case 'R':
            code("hh:mm");
            break;
        case 'r':
            code("hh:mm:ss AM/PM");
            break;
        case 'D':
            code("mm/dd/yy");
            break;
        case 'F':
            code("yyyy-mm-dd");
            break;
        case 'n':
        case 't':
            code(" ");
            break;
        case '%':
            // Quoted with the literal text, because a bare percent sign in a number format
            // multiplies the shown value by 100.
            literal += '%';
            break;
        default:
            break; // fields a number format cannot show are left out
        }
    }
    // Writes text that ends the pattern, as in "%Hh", which gives hh"h".
    flush();
    return out;
}

} // namespace tavlar
