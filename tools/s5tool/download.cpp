// s5tool download: the archive download of a meter on a serial port, with the
// progress and the link state shown while it runs.
#include "archive_file.h"
#include "com.h"
#include "history_hook.h"
#include "session.h"
#include "stat_d3.h"
#include "subcommand.h"
#include "surelcom.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace s5tool {
namespace {

// Link state texts for the link status codes, Russian and English.
constexpr const char* kStateTexts[][2] = {
    {"Нет связи", "No communication"},
    {"Запрос связи", "Requesting communication"},
    {"Нет ответа на запрос", "No answer on request"},
    {"Ошибка соединения", "Error of connection"},
    {"Нет FLASH-памяти", "No FLASH memory"},
    {"Установка скорости", "Setting speed"},
    {"Ошибка установки скорости", "Error of setting speed"},
    {"Загрузка архива", "Downloading archive"},
    {"Разрываем связь", "Breaking communication"},
    {"Ошибка при приеме", "Error in downloading"},
    {"Задача выполнена", "Task is executed"},
};

const char* state_text(uint8_t code, int lang) {
    return code < std::size(kStateTexts) ? kStateTexts[code][lang] : "?";
}

volatile std::sig_atomic_t g_interrupted = 0;
void on_interrupt(int) { g_interrupted = 1; }

// Port name from "COM3" or "3".
uint8_t port_index_of(const std::string& text) {
    std::string digits = text.rfind("COM", 0) == 0 ? text.substr(3) : text;
    int n = 0;
    try {
        n = std::stoi(digits);
    } catch (const std::exception&) {
        n = 0;
    }
    if (n < 1 || n > 6)
        throw usage_error("--port takes COM1..COM6");
    return uint8_t(n - 1);
}

uint16_t speed_key_of(const std::string& text) {
    for (int i = 0; i < surel::com::kSpeedCount; ++i)
        if (std::to_string(surel::com::kSpeedBits[i]) == text)
            return surel::com::kSpeedKeys[i];
    throw usage_error("--speed takes 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200");
}

void print_summary(const surel::session::result_slot& s, double seconds, uint32_t bps) {
    std::printf("image: %d blocks (%zu bytes), memory size code %d, service area %s\n", s.block_count,
                s.data.size(), s.memory_size_code, s.service_area ? "yes" : "no");
    std::printf("time: %.2f s at %u bit/s (%.0f blocks/s)\n", seconds, bps,
                seconds > 0 ? s.block_count / seconds : 0.0);
    const auto view = surel::stat_d3::make_image_view(s.data.data(), s.data.size(), uint32_t(s.block_count),
                                                      s.memory_size_code, s.service_area);
    int32_t serial = -1;
    if (surel::stat_d3::decode_arc_serial(view, serial))
        std::printf("archive serial number: %d\n", serial);
    device_params p{};
    if (surel::stat_d3::decode_params(view, p)) {
        std::printf("meter date: %02u.%02u.%04u", p.day, p.month, p.year);
        if (p.time_of_day >= 0) {
            const int minutes = int(p.time_of_day * 1440 + 0.5);
            std::printf(" %02d:%02d", minutes / 60, minutes % 60);
        }
        std::printf(", operating time %.1f h\n", p.operating_time / 3600.0);
    } else {
        std::printf("device parameters: check sum error in block 0\n");
    }
}

int run_download(const std::vector<std::string>& in) {
    std::vector<std::string> args = in;
    std::string port = "COM1", device, speed = "57600", timeout = "2.0", trace, raw, output, lang = "en";
    take_option(args, "port", port);
    take_option(args, "device", device);
    take_option(args, "speed", speed);
    take_option(args, "timeout", timeout);
    take_option(args, "trace", trace);
    take_option(args, "raw", raw);
    if (!take_option(args, "output", output))
        take_option(args, "o", output);
    take_option(args, "lang", lang);
    const bool quiet = take_flag(args, "quiet");
    const bool overwrite = take_flag(args, "overwrite");
    if (!args.empty())
        throw usage_error("unexpected argument \"" + args.front() + "\"");
    const int l = lang == "ru" ? 0 : 1;
    const uint8_t port_index = port_index_of(port);
    const uint16_t key = speed_key_of(speed);
    float factor = 0;
    try {
        factor = std::stof(timeout);
    } catch (const std::exception&) {
        throw usage_error("--timeout takes seconds, e.g. 2.0");
    }

    s5_set_port(port_index, key);
    s5_timeout(factor);
    if (!device.empty())
        surel::com::map_port_device(surel::com::port_name(), device);
    if (!trace.empty())
        s5_set_trace_file(trace.c_str());
    s5_change_language(uint8_t(l == 0 ? 0 : 1));
    install_message_printer(overwrite);

    std::signal(SIGINT, on_interrupt);
    const auto start = std::chrono::steady_clock::now();
    uint8_t slot = 200;
    const int32_t code = s5_download_arc(S5_DEVICE_METER, &slot);
    if (code != S5_START_OK) {
        std::fprintf(stderr, "s5tool download: could not start (code %d)\n", code);
        return 1;
    }
    const bool tty = isatty(STDERR_FILENO);
    int last_shown = -1;
    bool break_sent = false;
    while (!s5_comwork_finished()) {
        if (g_interrupted && !break_sent) {
            s5_break_obmen();
            break_sent = true;
        }
        const int shown = s5_processed() * 16 + s5_svaz_state();
        if (!quiet && (tty || shown / 16 / 10 != last_shown / 16 / 10 || shown % 16 != last_shown % 16)) {
            std::fprintf(stderr, tty ? "\r%3d%%  %-32s" : "%3d%%  %s\n", s5_processed(),
                         state_text(s5_svaz_state(), l));
            last_shown = shown;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!quiet && tty)
        std::fputc('\n', stderr);
    const bool ok = s5_comwork_ok() == 1;
    std::printf("%s (link status %d)\n", state_text(s5_svaz_state(), l), s5_svaz_state());
    int status = ok ? 0 : 1;
    if (ok) {
        const auto& s = surel::session::slot_at(slot);
        print_summary(s, seconds, surel::com::current_speed_bits());
        if (!raw.empty()) {
            std::ofstream out(raw, std::ios::binary);
            out.write(reinterpret_cast<const char*>(s.data.data()), std::streamsize(s.data.size()));
            if (!out) {
                std::fprintf(stderr, "s5tool download: cannot write %s\n", raw.c_str());
                status = 1;
            } else {
                std::printf("raw image written to %s\n", raw.c_str());
            }
        }
        if (!output.empty() && !save_archive(slot, output))
            status = 1;
        else if (!output.empty() && !history_after_save(slot, output))
            status = 1;
    }
    s5_free_data(slot);
    return status;
}

const subcommand_registrar download_command({
    "download",
    "download the archive of a meter on a serial port",
    "download [--port COM1..COM6] [--device PATH] [--speed BPS] [--timeout SECONDS]\n"
    "                [--trace FILE] [--raw FILE] [-o|--output FILE.ss5] [--overwrite]\n"
    "                [--lang en|ru] [--quiet]\n"
    "  --device PATH   use this device for the port (instead of COMn= in surelcom.ini)\n"
    "  --speed BPS     link speed after the wake at 2400 bit/s (default 57600)\n"
    "  --timeout S     time-out factor in seconds (default 2.0)\n"
    "  --trace FILE    append every byte on the line to FILE\n"
    "  --raw FILE      write the image bytes as received\n"
    "  -o FILE         save the image as an archive file (\".ss5\" added when the name has no dot)\n"
    "  --overwrite     replace an existing archive file (other files are never replaced)\n"
    "Exit status 0 only when the whole image arrived (and was written).",
    run_download,
});

} // namespace
} // namespace s5tool
