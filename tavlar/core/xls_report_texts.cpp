/*
 * Looks up report words in Russian or English by number, from one table compiled into the program.
 * The list of ids handed out for checking is derived from that same table, so a new row appears in
 * both without further edits.
 */
#include "xls_report_texts.h"

#include <array>
#include <iterator>

namespace tavlar {
namespace {

// Ids stay separate even where one language repeats a word: 200 and 1600 are both "january" in
// English, but "января" and "январь", two grammatical cases, in Russian.
struct entry {
    int id;
    const char* ru;
    const char* en;
};

// Copies of the viewer's table rows; a test keeps them equal to it.
constexpr entry table[] = {
    {101, "Архив", "Archive"},
    {200, "января", "january"},
    {201, "февраля", "february"},
    {202, "марта", "march"},
    {203, "апреля", "april"},
    {204, "мая", "may"},
    {205, "июня", "june"},
    {206, "июля", "july"},
    {207, "августа", "august"},
    {208, "сентября", "september"},
    {209, "октября", "october"},
    {210, "ноября", "november"},
    {211, "декабря", "december"},
    {323, "Файл уже существует. Перезаписать ?", "File already exists. Owerwrite ?"},
    {1500, "Отчет о работе прибора №", "Report on work of device N"},
    {1501, "Показания", "Value"},
    {1502, "счетчика", "of counter"},
    {1503, "на 00:00", "on 00:00"},
    {1504, "Расход", "Consumption"},
    {1505, "за", "for"},
    {1506, "сутки, м3", "day, m3"},
    {1507, "час, м3", "hour, m3"},
    {1508, "Средне-", "Average"},
    {1509, "часовой", "hour"},
    {1510, "суточный", "dayly"},
    {1511, "расход, м3/ч", "consumption, m3/h"},
    {1512, "Продолжительность нештатных", "Time of abnormal"},
    {1513, "ситуаций, чч:мм", "situations, hh:mm"},
    {1514, "Отключение", "Unplug"},
    {1515, "датчиков", "of sensors"},
    {1516, "питания", "of power"},
    {1517, "на начало часа", "on hour begin"},
    {1518, "ситуаций, мин", "situations, min"},
    {1519, "Дата", "Date"},
    {1520, "период ", "period from"},
    {1521, "по", "to"},
    {1522, "Итого: ", "Total: "},
    {1600, "январь", "january"},
    {1601, "февраль", "february"},
    {1602, "март", "march"},
    {1603, "апрель", "april"},
    {1604, "май", "may"},
    {1605, "июнь", "june"},
    {1606, "июль", "july"},
    {1607, "август", "august"},
    {1608, "сентябрь", "september"},
    {1609, "октябрь", "october"},
    {1610, "ноябрь", "november"},
    {1611, "декабрь", "december"},
    {1612, "за", "for"},
    {1613, "", "of "},
    {1614, "года", "year"},
    {1615, "Число", "Day"},
    {1616, "Час", "Hour"},
};

// Built at compile time with the table's own length; being at namespace scope, it outlives the
// spans returned over it.
constexpr auto ids = [] {
    std::array<int, std::size(table)> a{};
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = table[i].id;
    return a;
}();

} // namespace

// Scans from the top and returns the first match, so a repeated id would hide the later row. Any
// language other than english gets the Russian text.
std::string xls_report_text(int id, language lang) {
    for (const entry& e : table)
        if (e.id == id) return lang == language::english ? e.en : e.ru;
    return {};
}

std::span<const int> xls_report_text_ids() { return ids; }

} // namespace tavlar
