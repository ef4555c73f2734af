#include "core_texts.h"

#include <array>

namespace tavlar {
namespace {

struct entry {
    text_id id;
    const char* ru;
    const char* en;
};

constexpr entry table[] = {
    {text_id::kind_minute_cap, "Минутный", "Minute"},
    {text_id::kind_hour_cap, "Часовой", "Hour"},
    {text_id::kind_day_cap, "Суточный", "Daily"},
    {text_id::kind_minute, "минутный", "minute"},
    {text_id::kind_hour, "часовой", "hour"},
    {text_id::kind_day, "суточный", "daily"},
    {text_id::abnormal_cap, "Нештатные ситуации: ", "Abnormal situations: "},
    {text_id::abnormal_lower, "нештатные ситуации: ", "abnormal situations: "},
    {text_id::serial_unknown, "неизвестен", "unknown"},
    {text_id::head_date_time, "Дата, время", "Date, time"},
    {text_id::head_date, "Дата", "Date"},
    {text_id::head_v_delta_m3, "V прирост, м3", "V delta, m3"},
    {text_id::head_v_delta_tons, "M прирост, тонн", "M delta, tons"},
    {text_id::head_v_total_m3, "V общий, м3", "V total, m3"},
    {text_id::head_v_total_tons, "M общая, тонн", "M total, tons"},
    {text_id::head_q_m3, "Расход, м3/час", "Consumption, m3/hour"},
    {text_id::head_q_tons, "Расход, тонн/час", "Consumption, ton/hour"},
    {text_id::head_histogram, "Гистограмма расхода", "Volume-flow histogramm"},
    {text_id::head_notes, "Примечания", "Notes"},
    {text_id::note_no_data, "Нет данных", "No data"},
    {text_id::prim_title, "Записи в графе \"Примечания\" означают:",
     "Records in \"Notes\" column mean:"},
    {text_id::legend_minute_1, "   \"нет данных\" - прибор был выключен в течение всей минуты",
     "   \"no data\" - device was switched off during the minute"},
    {text_id::legend_minute_2, "   \"0\" - прибор был включен не всю минуту",
     "   \"0\" - device was switched on not all the minute"},
    {text_id::legend_minute_3, "   \"1\" - датчики были подключены не всю минуту",
     "   \"1\" - sensors were connected on not all the minute"},
    {text_id::legend_hour_1, "   \"нет данных\" - прибор был выключен в течение всего часа",
     "   \"no data\" - device was switched off during the hour"},
    {text_id::legend_hour_2, "   \"0\" - прибор был включен не весь час",
     "   \"0\" - device was switched on not all the hour"},
    {text_id::legend_hour_3, "   \"1\" - датчики были подключены не весь час",
     "   \"1\" - sensors were connected on not all the hour"},
    {text_id::legend_day_1, "   \"нет данных\" - прибор был выключен в течение суток",
     "   \"no data\" - device was switched off during the day"},
    {text_id::legend_day_2, "   \"0\" - прибор был включен не весь день",
     "   \"0\" - device was switched on not all the day"},
    {text_id::legend_day_3, "   \"1\" - датчики были подключены не весь день",
     "   \"1\" - sensors were connected on not all the day"},
    {text_id::prim_footer,
     "Подробная информация об этих событиях содержится в архиве нештатных ситуаций",
     "Detail information about this events is in archive of abnormal situations"},
    {text_id::qaverage_label, "Средний расход за отчетный период: ",
     "Average consumption on reporting period: "},
    {text_id::vtotal_label, "Общий расход за отчетный период: ",
     "Total consumtion on reporting period: "},
    {text_id::unit_tons, "тонн", "tons"},
    {text_id::unit_m3, "м3", "m3"},
    {text_id::unit_tons_per_hour, "тонн/час", "ton/hour"},
    {text_id::unit_m3_per_hour, "м3/час", "m3/hour"},
    {text_id::filter_power_off, "отключение питания", "power off"},
    {text_id::filter_power_on, "включение питания", "power on"},
    {text_id::filter_sensors_off, "отключение датчиков", "sensors disconnection"},
    {text_id::filter_sensors_on, "подключение датчиков", "sensors connection"},
    {text_id::filter_time_set, "установка времени", "time setup"},
    {text_id::filter_not_shown, " не показано", " not shown"},
    {text_id::event_power_off, "Отключение питания", "Power off"},
    {text_id::event_power_on, "Включение питания", "Power on"},
    {text_id::event_sensors_off, "Отключение датчиков", "Sensors disconnected"},
    {text_id::event_sensors_on, "Подключение датчиков", "Sensors connected"},
    {text_id::event_time_set, "Установка времени. Новое время: ", "Time setup. New time: "},
    {text_id::event_unknown, "неизвестное", "unknown"},
    {text_id::ns_head_time, "Время", "Time"},
    {text_id::ns_head_event, "Событие", "Event"},
    {text_id::ns_unknown_date, "Дата неизвестна", "Unknown date"},
    {text_id::ns_total_power_off, "Время выключения прибора за отчетный период: ",
     "Time of switching off of device in period of report: "},
    {text_id::ns_total_abnormal, "Время нештатных ситуаций за отчетный период: ",
     "Time of abnormal situations in period of report: "},
    {text_id::duration_days, " суток, ", " days, "},
    {text_id::duration_hours, " часов, ", " hours, "},
    {text_id::duration_minutes, " минут ", " minutes "},
    {text_id::medium_water, "Вода", "Water"},
    {text_id::medium_water_steam, "Вода/пар", "Water/steam"},
    {text_id::medium_self_stream, "Самотек", "Self stream"},
    {text_id::medium_oil, "Мазут", "Oil"},
    {text_id::msg_params_driver, "Параметры недоступны - отказ драйвера",
     "Can not read parameters - driver error"},
    {text_id::msg_params_checksum, "Ошибка контрольной суммы", "Error of checksum"},
    {text_id::msg_descr_driver, "Не удается загрузить описатели - отказ драйвера",
     "Can not load descriptors of archives - driver error"},
    {text_id::msg_checksum_1, "Ошибка контрольной суммы-1", "Checksum error-1"},
    {text_id::msg_checksum_2, "Ошибка контрольной суммы-2", "Checksum error-2"},
    {text_id::msg_not_template, "Это не шаблон Сурел-5", "It is not a Surel-5 template"},
    {text_id::msg_too_large, "Слишком большой файл", "Too large file"},
    {text_id::link_no_communication, "Нет связи", "No communication"},
    {text_id::link_requesting, "Запрос связи", "Requesting communication"},
    {text_id::link_no_answer, "Нет ответа на запрос", "No answer on request"},
    {text_id::link_connection_error, "Ошибка соединения", "Error of connection"},
    {text_id::link_no_flash, "Нет FLASH-памяти", "No FLASH memory"},
    {text_id::link_setting_speed, "Установка скорости", "Setting speed"},
    {text_id::link_speed_error, "Ошибка установки скорости", "Error of setting speed"},
    {text_id::link_downloading, "Загрузка архива", "Downloading archive"},
    {text_id::link_breaking, "Разрываем связь", "Breaking communication"},
    {text_id::link_receive_error, "Ошибка при приеме", "Error in downloading"},
    {text_id::link_done, "Задача выполнена", "Task is executed"},
    {text_id::link_erase_request, "Запрос стирания архива", "Request on erasing of archive"},
    {text_id::link_erase_request_error, "Ошибка запроса стирания", "Error in request on erasing"},
    {text_id::link_erasing, "Стирание архива", "Erasing archive"},
    {text_id::acq_download_driver, "Не удается загрузить архив - отказ драйвера",
     "Could not download archive - driver error"},
    {text_id::acq_no_communication, "Нет связи с прибором", "No communication with the device"},
    {text_id::acq_exchange_error, "Ошибка операции обмена", "Error in communication"},
    {text_id::acq_checksum, "Ошибка контрольной суммы", "Error of checksum"},
    {text_id::acq_modbus_error, "Ошибка MODBUS № ", "MODBUS error № "},
    {text_id::acq_address_mismatch, "Несоответствие сетевого адреса", "Discrepancy of network address"},
    {text_id::acq_frame_size, "Ошибка размера кадра", "Error of frame size"},
    {text_id::acq_flash_error, "Ошибка FLASH-памяти прибора", "Error of FLASH memory of a device"},
    {text_id::acq_wrong_type, "Неверный тип прибора", "Incorrect device type"},
    {text_id::acq_read_error, "Ошибка при чтении архива", "Error reading archive"},
    {text_id::acq_connection_error, "Ошибка связи", "Error of connection"},
    {text_id::acq_driver_error, "ошибка драйвера", "driver error"},
    {text_id::acq_config_read, "Конфигурация прочитана успешно", "Configuration successfully loaded"},
    {text_id::acq_erase_driver, "Не удается стереть архив - отказ драйвера", "Can not erase archive - driver error"},
    {text_id::acq_config_not_written, "Не удалось записать конфигурацию", "Unable to write configuration"},
    {text_id::acq_config_written, "Новая конфигурация записана", "New configuration written"},
    {text_id::acq_clock_written, "Дата и время записаны успешно", "Date and time are written successfully"},
    {text_id::acq_erase_finished, "Стирание завершено", "Erase is finished"},
    {text_id::acq_erase_processed, "Выполнено: ", "Processed: "},
};

constexpr std::size_t key_count = static_cast<std::size_t>(text_id::count_);
static_assert(std::size(table) == key_count, "every key has exactly one entry");

// The table indexed by key; built once, checked to be complete.
constexpr std::array<const entry*, key_count> by_key = [] {
    std::array<const entry*, key_count> a{};
    for (const entry& e : table) a[static_cast<std::size_t>(e.id)] = &e;
    return a;
}();

} // namespace

text_id link_state_text(int state) {
    if (state < 0 || state >= link_state_count) return text_id::link_no_communication;
    return static_cast<text_id>(static_cast<int>(text_id::link_no_communication) + state);
}

const char* builtin_text(text_id id, language lang) {
    const auto i = static_cast<std::size_t>(id);
    if (i >= key_count || by_key[i] == nullptr) return "";
    return lang == language::english ? by_key[i]->en : by_key[i]->ru;
}

std::string builtin_texts::text(text_id id) const { return builtin_text(id, lang_); }

} // namespace tavlar
