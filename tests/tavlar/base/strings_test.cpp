/*
 * Checks the table of interface texts in Russian and English, the lookup by id and the steps that
 * follow a change of language. The table is compared with a list of expected ids, and many of its
 * texts with quoted copies. Lookup either names a language or uses the current one, which is state
 * shared by the whole process. Applying a language runs the registered updaters and then three
 * hooks; the tests replace both with recorders that append to one string, so a single comparison
 * proves the order.
 */
#include "base/strings.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace tavlar;

namespace {

// One expected row. The quoted rows cover only part of the table, so a text whose id is not among
// them is checked just for being present, and changing it will not fail the exact comparison. A
// row that is quoted must be changed here together with the table.
struct quoted_text {
    int32_t id;
    const char* ru;
    const char* en;
};

// Texts as the windows, messages and reports quote them, id by id.
const quoted_text k_quoted[] = {
    {100, "Архив стационарного расходомера \"СУРЕЛ-5\"", "Archive of stationary flow meter \"SUREL-5\""},
    {101, "Архив", "Archive"},
    {102, "Архив стационара \"Сурел-5\"", "Archive of stationary \"Surel-5\""},
    {103, "Загрузка архива из файла", "Load the archive from file"},
    {104, "Сохранение архива в файле", "Save the archive to file"},
    {105, "Файл", "File"},
    {106, "Открыть", "Open"},
    {107, "Сохранить как ...", "Save as ..."},
    {108, "Выход", "Exit"},
    {109, "Помощь", "Help"},
    {110, "О программе", "About"},
    {111, "Содержание", "Contents"},
    {112, "Открыть файл архива", "Open archive file"},
    {113, "Сохранить файл архива", "Save archive file"},
    {114, "Выход", "Exit"},
    {115, "Данные из архива:", "Data from archive:"},
    {116, "Порт:", "Port:"},
    {117, "Скорость (бит/с):", "Speed (bit/sec):"},
    {118, "Прием:", "Loading:"},
    {119, "Состояние:", "State:"},
    {120, "Сохранение текстового файла", "Save text file"},
    {121, "Текстовый файл|*.txt|*.*|*.*", "Text file|*.txt|*.*|*.*"},
    {122, "Загрузить архив", "Load archive"},
    {123, "Загрузить архив из прибора", "Load the archive from device"},
    {124, "Прервать", "Break"},
    {125, "Прервать загрузку архива", "Break loading of archive"},
    {126, "Загрузка архива", "Load archive"},
    {127, "Параметры", "Parameters"},
    {129, "Отчет", "Report"},
    {130, "График", "Graph"},
    {131, "Настройка архивов", "Tuning of archives"},
    {132, "Сохранить", "Save"},
    {133, "Печать", "Print"},
    {144, "Программа уже запущена", "Program is already running"},
    {148, "Файл Microsoft Excel", "Microsoft Excel file"},
    {149, "Отмена", "Cancel"},
    {154, "Способ связи", "Type of communication"},
    {155, "Прямое соединение", "Direct connection"},
    {156, "Серийный номер и описание прибора", "Serial number and description of the device"},
    {157, "неизвестен", "unknown"},
    {158, "Создать папку", "Create directory"},
    {159, "Создать папку для приборов с данным серийным номером",
     "Create directory for devices with this serial number"},
    {160, "Съемник архивов", "Portable storage device"},
    {161, "Сеть RS-485 (Modbus RTU)", "RS-485 network (Modbus RTU)"},
    {164, "Синхронизация времени", "Synchronizing time"},
    {165, "Записать время в прибор", "Write time into the device"},
    {166, "Нештатные ситуации", "Abnormal situations"},
    {169, "Открытие шаблона отчета", "Open template of report"},
    {170, "Шаблоны отчетов Сурел-5", "Report templates of Surel-5"},
    {173, "Отображаемые данные", "Data to show"},
    {176, "Параметры отображения архива", "Parameters of viewing archive"},
    {177, "Окно параметров отображения архива", "Parameters of visualization of archive"},
    {178, "Сохранение графика", "Save the graphics"},
    {179, "Графический файл bmp|*.bmp|*.*|*.*", "Graphics file bmp|*.bmp|*.*|*.*"},
    {183, "Серийный номер", "Serial number"},
    {184, "Описание прибора", "Description of device"},
    {185, "Список приборов", "List of devices"},
    {186, "кубометры", "cubic metres"},
    {187, "тонны", "tons"},
    {190, "Параметры", "Parameters"},
    {200, "января", "january"},
    {211, "декабря", "december"},
    {250, "Программа приема и просмотра архива от", "Program for receiving and viewing of archive from"},
    {251, "стационарного расходомера", "stationary flow meter"},
    {252, "\"Сурел-5\"", "\"Surel-5\""},
    {300, "Нечего сохранять", "No data to save"},
    {301, "Архив не загружен", "Archive is not loaded"},
    {302, "Сохранить архив перед завершением работы?", "Save archive before exit program?"},
    {303, "Архив не сохранен", "Archive is not saved"},
    {321,
     "Сейчас будут произведены следующие операции:\n   1. Стирание всех архивов в приборе.\n"
     "   2. Запись новых конфигураций архивов в прибор.\nВы действительно хотите этого?",
     "Following operations will be performed now:\n   1. Erasing of all archives in the device.\n"
     "   2. Writing new configurations of archives into the device.\nAre you really want this?"},
    {323, "Файл уже существует. Перезаписать ?", "File already exists. Owerwrite ?"},
    {330, "Папка уже существует", "Directory already exists"},
    {331, "Папка успешно создана", "Directory successfully created"},
    {343,
     "Номер телефона состоит из последовательности цифр\nи следующих символов - \n   \",\" - пауза\n"
     "   \"W\" - дождаться гудка",
     "A phone number is a sequence of digits\nand following symbols - \n   \",\" - pause\n"
     "   \"W\" - wait a tonal sygnal"},
    {350, "Нет связи", "No communication"},
    {351, "Запрос связи", "Requesting communication"},
    {352, "Нет ответа на запрос", "No answer on request"},
    {353, "Ошибка соединения", "Error of connection"},
    {354, "Нет FLASH-памяти", "No FLASH memory"},
    {355, "Установка скорости", "Setting speed"},
    {356, "Ошибка установки скорости", "Error of setting speed"},
    {357, "Загрузка архива", "Downloading archive"},
    {358, "Разрываем связь", "Breaking communication"},
    {359, "Ошибка при приеме", "Error in downloading"},
    {360, "Задача выполнена", "Task is executed"},
    {361, "Запрос стирания архива", "Request on erasing of archive"},
    {362, "Ошибка запроса стирания", "Error in request on erasing"},
    {363, "Стирание архива", "Erasing archive"},
    {400, "Настройка модема", "Modem tuning"},
    {452, "Стирание завершено", "Erase is finished"},
    {514, "Автозагрузка архива Сурел-5: попытка ", "Autoload archive Surel-5: try "},
    {516, "ОШИБКА ПРИ ЗАГРУЗКЕ АРХИВА", "ERROR WHEN DOWNLOADING ARCHIVE"},
    {517, "ОШИБКА ПРИ СОХРАНЕНИИ АРХИВА", "ERROR WHEN SAVING ARCHIVE"},
    {518, "Загрузка и сохранение архива выполнены успешно",
     "Downloading and saving archive successfully complete"},
    {550, "Выбрать прибор из списка", "Select a device from list"},
    {551, "Выбрать сетевой адрес", "Select network address"},
    {553, "Сетевой адрес должен быть числом от 0 до 99", "Network address must be a number from 0 to 99"},
    {602, "Текущие параметры прибора", "Current parameters of the device"},
    {605, "Суммарный объем  (м3)", "Total volume (m3)"},
    {606, "Дата и время", "Date and time"},
    {607, "Время наработки (часов)", "Time of work (hours)"},
    {626, "Среда", "Ambience"},
    {627, "Вода", "Water"},
    {628, "Вода/пар", "Water/steam"},
    {629, "Самотек", "Self stream"},
    {630, "минутный", "minute"},
    {631, "часовой", "hour"},
    {632, "суточный", "daily"},
    {638, "Мазут", "Oil"},
    {700, "АРХИВ ОТКЛЮЧЕН", "ARCHIVE UNPLUGGED"},
    {701, "Архив за ", "Archive for "},
    {702, "суток", "days"},
    {703, "часов", "hours"},
    {704, "месяцев", "monthes"},
    {752, "Невозможно сохранить данные.\nПрограмма не была правильно установлена",
     "Can not save data.\nProgram was not properly installed"},
    {800, "Суточный архив", "Daily archive"},
    {801, "Часовой архив", "Hour archive"},
    {802, "Минутный архив", "Minute archive"},
    {803, "Объем энергонезависимой памяти, Кбайт:", "Volume of the nonvolatile memory, Kbyte:"},
    {804, "Объем памяти, занимаемой архивом:", "Volume of the memory, filled by archive:"},
    {805, "Прочитать конфигурацию", "Read configuration"},
    {806, "Прочитать конфигурацию архивов из прибора", "Read the configuration of archives from the device"},
    {807, "Записать конфигурацию", "Write configuration"},
    {808, "Записать конфигурацию архивов в прибор", "Write the configuration of archives into the device"},
    {810, "Ошибка контрольной суммы-1", "Checksum error-1"},
    {811, "Архив не помещается в памяти", "Archive does not fit on memory"},
    {950, "м3/час", "m3/hour"},
    {1000, "Серийный номер", "Serial number"},
    {1001, "Сетевой адрес", "Network address"},
    {1003, "Описание", "Description"},
    {1009, "Введите серийный номер нового прибора", "Enter a serial number of a new device"},
    {1050, "Выбор архивов для  сохранения", "Select an archives for saving"},
    {1054, "сохранять архив нештатных ситуаций", "save archive of abnormal and special situations"},
    {1055, "сохранять минутный архив", "save minute archive"},
    {1056, "сохранять часовой архив", "save hour archive"},
    {1057, "сохранять суточный архив", "save daily archive"},
    {1101, "Идет поиск. Подождите ...", "Search is running. Wait ..."},
    {1152, "V общий, м3", "V total, m3"},
    {1200, "Получить список", "Receive list"},
    {1201, "Прочитать список файлов в съемнике", "Read list of files in the device"},
    {1202, "Очистить память", "Clear the memory"},
    {1203, "Стереть информацию в съемнике", "Erase the data in the device"},
    {1213, "Все данные на съемнике будут потеряны !!! Продолжить ?",
     "All data on the storage will be lost !!! Continue ?"},
    {1301, "литров/с", "litres/s"},
    {1400, "Параметры окружения", "Parameters of environment"},
    {1401, "Отмена", "Cancel"},
    {1402, "Папка хранения файлов архива", "Folder for storing archive files"},
    {1403, "Выбор папки для архивов", "Select folder for archives"},
    {1405, "Чтобы изменения вступили в силу, необходимо перезапустить программу",
     "For changes to take effect you need to restart the program"},
    {1406, "Тип сохраняемого файла архива по умолчанию", "Type of archive file for saving by default"},
    {1407, "двоичный файл архива", "binary file of archive"},
    {1408, "отчет в формате MS Excel", "report in MS Excel format"},
    {1409, "Проводник", "Explorer"},
    {1410, "Форма отчета, сохраняемого в файле Excel", "Style of report saving in Excel file"},
    {1411, "стандартный отчет (по шаблону)", "standard report (by template)"},
    {1412, "отчет типа \"Беларусь\"", "report of type \"Belarus\""},
    {1413, "отчет за заданный период", "report for given period"},
    {1414, "суточный отчет за заданный месяц", "daily report for given month"},
    {1415, "часовой отчет за заданные сутки", "hour report for given day"},
    {1416, "Тип отчетного периода по умолчанию", "Type of report period by default"},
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
    {1611, "декабрь", "december"},
    {1612, "за", "for"},
    {1613, "", "of "},
    {1614, "года", "year"},
    {1615, "Число", "Day"},
    {1616, "Час", "Hour"},
};

// Turns ranges into a flat list of ids. Both ends are included, so {602, 602} gives the single id
// 602 and {605, 607} gives three. The ranges are taken in the order written and are neither sorted
// nor merged, so an overlap would show up as a repeated id. A range whose start lies above its end
// adds nothing.
std::vector<int32_t> expand(std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
    std::vector<int32_t> ids;
    for (auto [from, to] : ranges)
        for (int32_t id = from; id <= to; ++id)
            ids.push_back(id);
    return ids;
}

} // namespace

// Pins the table's ids, their number and their order. Adding, dropping or moving an entry fails
// here until the ranges and the count are brought into line.
TEST(TextTable, HoldsExactlyTheIdListInOrder) {
    // The order is that of the table and does not rise throughout: 1790 and 1840 come before 1770,
    // and 1950 before 1900. Code that walks the table therefore can't count on sorted ids, and a
    // search by halves would miss entries. The gaps matter as well; 140 and 151, for instance,
    // must not be in the table.
    const std::vector<int32_t> expected = expand({
        {100, 139}, {141, 150}, {152, 190}, {200, 211}, {250, 253}, {300, 324}, {326, 348},
        {350, 363}, {400, 417}, {450, 455}, {500, 521}, {550, 561}, {602, 602}, {605, 607},
        {621, 621}, {625, 644}, {650, 677}, {700, 715}, {717, 720}, {724, 725}, {750, 753},
        {800, 812}, {851, 851}, {854, 855}, {858, 858}, {860, 860}, {901, 901}, {904, 905},
        {908, 908}, {915, 915}, {950, 952}, {958, 958}, {1000, 1021}, {1050, 1057},
        {1100, 1111}, {1150, 1172}, {1200, 1218}, {1300, 1303}, {1400, 1416}, {1500, 1522},
        {1600, 1616},
        {1730, 1733}, // the viewer's own: status bar line
        {1790, 1791},
        {1840, 1840}, // archive paths the library cannot take
        {1770, 1773},
        {1820, 1836}, // the viewer's own: meter history
        {1950, 1962}, // the viewer's own: table view, help navigation, print preview, a missing help file
        {1900, 1908}, // the viewer's own: ports window, directory port, tuning page origin
        {1910, 1911}, // the viewer's own: the written configuration's origin, retries
        {2300, 2307}, // meter writes refused or stopped, archive files the auto-load refuses
        {2420, 2430}, // the viewer's own: configuration write checks and the erase's abnormal ends
        {2450, 2487}, // failed meter operations explained, a download without the event ring, a download replacing an unsaved one
    });
    std::vector<int32_t> actual;
    // Collects the ids in table order while checking the texts, so one pass serves both purposes.
    // The checks inside do not stop the loop, and a single run names each entry that lacks a text.
    for (const text_entry& e : text_table()) {
        actual.push_back(e.id);
        // Only id 1613 is deliberately empty, and only in Russian.
        if (e.id != 1613) {
            // Wrapping the text in a string_view makes this a comparison of characters; two plain
            // char pointers would be compared as addresses. The id is added to the message because
            // the loop gives no other hint of which entry failed.
            EXPECT_NE(std::string_view(e.ru), "") << e.id;
        }
        // This check has no exception: the English side must be filled even for id 1613, whose
        // text there is "of ".
        EXPECT_NE(std::string_view(e.en), "") << e.id;
    }
    // The ranges up to 1616 hold 476 ids and those after it 109, which makes 585. The number is
    // written out separately, so an entry added to both the table and the ranges still has to be
    // counted here on purpose.
    EXPECT_EQ(actual.size(), 585u);
    // Comparing whole vectors checks membership, order and duplicates at once: an id entered twice
    // in the table would make the two differ.
    EXPECT_EQ(actual, expected);
}

// Spelling is part of what is checked, including the odd forms in the English texts, the trailing
// spaces and the line breaks. Windows and reports join some of these pieces, so a trimmed space
// could run two words together.
TEST(TextTable, QuotedTextsAreUsedExactly) {
    for (const quoted_text& q : k_quoted) {
        // Both languages are asked for by name, so the result does not depend on what an earlier
        // test left as the current language. A mismatch is reported with its id and the loop goes
        // on.
        EXPECT_EQ(lang_text_in(q.id, lang_russian), q.ru) << "id " << q.id;
        EXPECT_EQ(lang_text_in(q.id, lang_english), q.en) << "id " << q.id;
    }
}

// The language is set before the first lookup because it outlives a single test. Each change must
// take effect on the very next call, with no step between them.
TEST(TextTable, LookupFollowsTheCurrentLanguage) {
    set_langid(lang_russian);
    EXPECT_EQ(lang_text(517), "ОШИБКА ПРИ СОХРАНЕНИИ АРХИВА");
    EXPECT_EQ(lang_text(1613), "");
    set_langid(lang_english);
    EXPECT_EQ(lang_text(516), "ERROR WHEN DOWNLOADING ARCHIVE");
    // The same id gives different results in the two languages, so this also shows that an empty
    // Russian text is not replaced by the English one, nor the other way round.
    EXPECT_EQ(lang_text(1613), "of ");
    // lang_text_in ignores the current language.
    EXPECT_EQ(lang_text_in(157, lang_russian), "неизвестен");
    // Unknown ids are empty in both languages.
    EXPECT_EQ(lang_text(999), "");
    EXPECT_EQ(lang_text_in(999, lang_russian), "");
    EXPECT_EQ(lang_text_in(0, lang_english), "");
    // Anything but 1 means Russian.
    set_langid(7);
    // The value is normalised and not stored as given: after setting 7, langid() answers with the
    // Russian id, so callers see one of the two known languages.
    EXPECT_EQ(langid(), lang_russian);
}

namespace {
// Stands in for a window's updater and leaves a one-letter trace each time it runs. The order of
// the letters in the log is then the order of the calls.
struct recording_updator : tlang_updator {
    recording_updator(std::string* log, char name) : log(log), name(name) {}
    void update() override { *log += name; }
    // Not owned. The string must outlive the list that holds this updater, because update() writes
    // through the pointer.
    std::string* log;
    char name;
};
} // namespace

// A new updater goes in directly behind the first one. Adding A, B, C and D gives A, then AB, then
// ACB, then ADCB, which is the order expected below. Whatever must run before the rest therefore
// has to be added first.
TEST(UpdaterList, FirstStaysFirstOthersRunNewestFirst) {
    tlang_updator_list list;
    std::string log;
    list.update_all(); // an empty list runs nothing
    for (char c : std::string("ABCD"))
        list.add(std::make_unique<recording_updator>(&log, c));
    list.update_all();
    EXPECT_EQ(log, "ADCB");
    // Running the updaters does not use them up; all four are still there for the next change of
    // language.
    EXPECT_EQ(list.size(), 4u);
    // The list is emptied before the log, so a letter in the log afterwards could only come from
    // an updater that survived the clear.
    list.clear();
    log.clear();
    list.update_all();
    EXPECT_EQ(log, "");
}

// Follows one change of language from end to end: updaters first, then the hooks for storing the
// setting, choosing the help file and telling the library. Since they all append to the same log,
// a swapped pair would change the string.
TEST(ApplyLanguage, RunsUpdatersThenStoresHelpAndTellsTheLibrary) {
    // The list is shared by the whole process, so it is emptied first; an updater registered
    // elsewhere would otherwise run in between and disturb the expected order.
    updater_list().clear();
    std::string log;
    register_updater(std::make_unique<recording_updator>(&log, 'A'));
    register_updater(std::make_unique<recording_updator>(&log, 'B'));
    register_updater(std::make_unique<recording_updator>(&log, 'C'));
    // The hooks are matched by position, and the first and third have the same parameter type, so
    // swapping them would still compile. They capture the log by reference and must not outlive
    // it. The language number goes through to_string because appending the uint8_t itself would
    // add a raw byte instead of a digit.
    set_language_hooks({
        [&](uint8_t l) { log += "store" + std::to_string(l) + ";"; },
        [&](const std::string& f) { log += "help:" + f + ";"; },
        [&](uint8_t l) { log += "lib" + std::to_string(l) + ";"; },
    });
    set_langid(lang_english);
    // Setting the language and applying it are separate steps: the number is set first, and the
    // hooks then receive that value.
    apply_language();
    apply_language(); // a repeated click does the same once more
    // Three updaters registered as A, B, C run as ACB, by the same rule as in the list test. The
    // hooks follow with language 1 and the English help file.
    const std::string once = "ACBstore1;help:s5as31e.html;lib1;";
    // The second call repeats the full sequence although the language has not changed, so hooks
    // must cope with being given the same value again.
    EXPECT_EQ(log, once + once);
    // The help file can also be asked for later, and must be the one the hook was told about.
    EXPECT_EQ(current_help_file(), "s5as31e.html");
    set_langid(lang_russian);
    log.clear();
    apply_language();
    // The updaters are still registered and run in the same order; only the language number and
    // the help file differ.
    EXPECT_EQ(log, "ACBstore0;help:s5as31r.html;lib0;");
    // The hooks and the updaters both refer to the local log, which ends with this test. Leaving
    // either in the shared state would let a later apply_language write to a destroyed string.
    set_language_hooks({});
    updater_list().clear();
}
