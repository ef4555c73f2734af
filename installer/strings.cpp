// Texts are UTF-8; "\n" is the line break of two-line questions.
#include "strings.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace installer {
namespace {

// Each row holds an id, the Russian text and the English text, and the ids must agree with text_id
// in strings.h. The ids 110 and 604 have no row here because whole_table adds them from the
// viewer's table. The size is fixed: a 48th row does not compile, and with one row taken out the
// last slot is left with a null ru, which the static_assert below reports. Change the number
// together with the rows.
constexpr std::array<tavlar::text_entry, 47> k_own{{
    {100, "Установка программы работы с архивом для стационарного расходомера \"Сурел-5\"",
     "Installation of program for work with archive of stationary flowmeter \"SUREL-5\""},
    {101, "Эта программа произведет установку", "This program will install"},
    {102, "программы  работы с архивом на Ваш компьютер.", "program for work with archive on your computer"},
    {103, "Путь для установки:", "Path for installation:"},
    {104, "Описание ярлыка:", "Shortcut text:"},
    {105, "Обзор", "Select"},
    {106, "Выбор пути для установки", "Select a path to install program"},
    {107, "Поместить ярлык на рабочий стол", "Place shortcut on the desktop"},
    {108, "Установить", "Install"},
    {109, "Установить программу", "Install program"},
    {111, "Выйти, не устанавливая", "Exit without install"},
    {112, "Прервать установку?", "Terminate installation?"},
    {113, "Выход из программы установки", "Exit from installation program"},
    {114, "Архив Сурел-5 (стационар V3.3)", "Surel-5 archive (stationary V3.3)"},
    {200, "Каталог не существует.", "Directory not exist."},
    {201, "Создать его?", "Create it?"},
    {202, "Не удается создать каталог", "Can not create directory"},
    {300, "Работа с архивом стационарного Сурел-5 (V3.3)", "Work with archive of stationary Surel-5 (V3.3)"},
    {301, "Не удается зарегистрировать", "Can not register"},
    {400, "Выполнить установку с текущими параметрами?", "Install with current settings?"},
    {401, "Установка", "Installation"},
    {402, "Программа не найдена", "Program not found"},
    {403, "Не удается скопировать файлы", "Can not copy files"},
    {404, "Установка успешно завершена", "Installation is successfully finished"},
    {500, "В системе зарегистрирована более новая версия программы, чем эта\nПродолжить установку?",
     "More new version of program was found\nContinue installation?"},
    {501, "В системе зарегистрирована более старая версия программы, чем эта\nПродолжить установку?",
     "More old version of program was found\nContinue installation?"},
    {502, "В системе зарегистрирована та же версия программы, что и эта\nПродолжить установку?",
     "The same version of program was found\nContinue installation?"},
    {600, "Выбор пути для установки", "Select path for installation"},
    {601, "Путь", "Path"},
    {602, "Каталоги", "Directories"},
    {603, "Диски", "Disks"},
    {605, "Нет доступа к диску", "No access to disk"},
    // The uninstall program and the unattended runs.
    {700, "Удалить программу работы с архивом стационарного Сурел-5 (V3.3)?",
     "Remove the program for work with archive of stationary Surel-5 (V3.3)?"},
    {701, "Удаление программы", "Removing the program"},
    {702, "Программа удалена", "The program is removed"},
    {703, "Установленная программа не найдена", "No installed program was found"},
    {704, "Не удается удалить", "Can not remove"},
    {705, "Установка не выполнена: в системе более новая версия программы",
     "Not installed: a newer version of the program is registered"},
    {706, "Оставлено намеренно (удалите сами, если не нужно)", "Left on purpose (remove them yourself when not needed)"},
    {707, "Оставлен: изменён после установки или уже не там, куда установлен",
     "Kept: changed since the installation, or no longer where it was installed"},
    {708, "Пропущена строка записи об установке: установка туда не пишет",
     "Ignored a line of the installation record: no installation writes there"},
    {709, "Возвращён файл, бывший до установки", "Put back the file that was there before the installation"},
    {710, "файл на этом месте не удается отложить: уберите его и повторите установку",
     "a file in the way cannot be set aside: move it away and install again"},
    {711, "архивы", "archives"},
    {712, "настройки", "settings"},
    {713, "список последних файлов", "the recent-file list"},
    {714, "Файлы, бывшие на месте устанавливаемых, сохранены под другим именем (программа удаления их вернёт)",
     "Files found where the installation writes are kept under another name (the uninstall program puts them back)"},
}};

// Looks at ru alone, which is enough to find an unfilled slot. Ids are not compared, so keeping
// them unique and equal to those in text_id is up to whoever edits the table.
static_assert(std::ranges::none_of(k_own, [](const tavlar::text_entry& e) { return e.ru == nullptr; }),
              "every slot of the installer's text table must be filled");

// Texts the viewer's table holds already, under the installer's ids: {installer id, viewer id}.
constexpr std::array<std::pair<int32_t, int32_t>, 2> k_from_viewer{{{t_exit, 108}, {t_chooser_cancel, 149}}};

// Joins the two sources into 49 rows: the 47 above, then one for each pair in k_from_viewer. The
// added rows come last, so the result is not in id order: 110 and 604 stand after 714.
std::vector<tavlar::text_entry> whole_table() {
    std::vector<tavlar::text_entry> table(k_own.begin(), k_own.end());
    for (const auto& [own, viewer] : k_from_viewer) {
        const tavlar::text_entry* row = tavlar::viewer_text_row(viewer);
        // In the installer a viewer id without a row ends the program at start, since main calls
        // use_installer_texts first and catches nothing.
        if (!row) throw std::logic_error("the viewer's text table has no row " + std::to_string(viewer));
        // Takes the viewer's texts under the installer's id: viewer row 108 becomes row 110, so a
        // new wording in the viewer shows up here too.
        table.push_back({own, row->ru, row->en});
    }
    return table;
}

} // namespace

// Built on the first call and kept until the program ends, so the returned span stays valid; the
// vector is const and cannot grow, which would move its rows. If whole_table throws, the static
// stays unset and the next call tries again.
std::span<const tavlar::text_entry> installer_text_table() {
    static const std::vector<tavlar::text_entry> table = whole_table();
    return table;
}

// Switches lang_text to the installer's ids, so it has to run before the first text is looked up.
void use_installer_texts() { tavlar::use_text_table(installer_text_table()); }

} // namespace installer
