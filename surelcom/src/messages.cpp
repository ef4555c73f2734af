/*
 * Finds the library's message texts by number in a fixed table that holds each one in Russian and
 * English. The short lookup asks language() on each call and passes the result to the full one,
 * which scans the table. The exported setter stores the language in the library's shared status
 * atomically, so it may run while other threads use that status.
 */
#include "messages.h"

#include "status.h"
#include "surelcom.h"

#include <algorithm>
#include <cstring>

namespace surel {
namespace {

// Some texts are fragments with their own leading or trailing space or "\r\n", meant to be joined
// with other text; trimming them would run words together.
struct message_entry {
    int code;
    const char* russian;
    const char* english;
};

// Table order matters: the lookup takes the first entry with the code.
constexpr message_entry kMessages[] = {
    {100, " архива SUREL-5.", " of SUREL-5 archive."},
    {101, " архива стационара SUREL-5.", " of archive of stationar SUREL-5."},
    {102, " архива частотника SUREL-5.", " of archive of frequency-pulsed SUREL-5."},
    {103, " архива портативного расходомера SUREL-5.", " of archive of portable flow meter SUREL-5."},
    {104, "Неверный размер файла", "Incorrect file size"},
    {105, "Ошибка чтения", "Error of read"},
    {106, "Файл ", "File "},
    {107, " не найден", " not found"},
    {108, "Ошибка чтения", "Error of read"},
    {109, "Файл не является\r\nфайлом ", "This file is not\r\nfile "},
    {110, "Файл уже существует и не является\r\nфайлом архива.\r\nЗапись невозможна.",
     "File is already exists and it is not\r\nfile of archive.\r\nOverwrite is impossible."},
    {111, "Ошибка записи", "Error of write"},
    {112, "Файл уже существует.\r\nЗаписать поверх старого?", "File is already exists.\r\nOverwrite?"},
    {113, "Неверно задан путь к прибору", "Incorrect path of device"},
    {114, "Недопустимый номер канала: ", "Illegal chanel number"},
    {115, "Слишком длинный путь к прибору", "Too long path of device"},
    {116, "Сурел-5", "Surel-5"},
    {117, "архив стационара V1.1 (без часов)", "stationary archive V1.1 (without RTC)"},
    {118, "архив стационара V2.1", "stationary archive V2.1"},
    {120, "архив стационара V3", "stationary archive V3"},
    {119, "неизвестный", "unknown"},
};
// Adding or removing an entry must change this number too, so a line lost by accident stops the
// build.
static_assert(std::size(kMessages) == 21);

} // namespace

// The cut at 255 bytes keeps every text short enough for a length-prefixed string, whose length is
// a single byte.
std::string message_text(int code, uint8_t lang) {
    for (const auto& m : kMessages)
        if (m.code == code)
            return std::string(utf8_prefix(lang == 0 ? m.russian : m.english, 255));
    return {};
}

std::string message_text(int code) { return message_text(code, language()); }

} // namespace surel

extern "C" SUREL_API void s5_change_language(uint8_t language) {
    surel::status().language.store(language, std::memory_order_release);
}
