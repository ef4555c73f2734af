// s5tool download: the archive download of a meter on a serial port, with the
// progress and the link state shown while it runs.
#include "archive_file.h"
#include "archive_target.h"
#include "core_texts.h"
#include "downloads.h"
#include "history_hook.h"
#include "interrupt.h"
#include "speed_table.h"
#include "output_target.h"
#include "port_problem.h"
#include "subcommand.h"
#include "surel_files/settings_folder.h"
#include "surelcom.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <thread>
#include <unistd.h>

namespace s5tool {
namespace {

std::string state_text(uint8_t code, int lang) {
    return tavlar::builtin_text(tavlar::link_state_text(code), lang == 0 ? tavlar::language::russian
                                                                           : tavlar::language::english);
}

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

uint8_t speed_index_of(const std::string& text) {
    if (auto index = tavlar::acquire::speed_index_of(text))
        return *index;
    throw usage_error("--speed takes " + std::string(tavlar::acquire::speed_list_text()));
}

// A whole number in [low, high] for an option.
uint8_t number_option(const std::string& name, const std::string& text, int low, int high) {
    int n = -1;
    try {
        size_t used = 0;
        n = std::stoi(text, &used);
        if (used != text.size())
            n = -1;
    } catch (const std::exception&) {
        n = -1;
    }
    if (n < low || n > high)
        throw usage_error("--" + name + " takes " + std::to_string(low) + ".." + std::to_string(high));
    return uint8_t(n);
}

// The image of a slot: its bytes (block count x 36 of them) and geometry.
struct slot_image {
    std::vector<uint8_t> bytes;
    int32_t blocks = 0;
    uint8_t memory_size_code = 0, service_area = 0;
};

slot_image image_of(uint8_t slot) {
    slot_image image;
    const int32_t size = s5_image_bytes(slot, nullptr, 0, &image.blocks, &image.memory_size_code, &image.service_area);
    image.bytes.resize(size_t(std::min<int64_t>(size, int64_t(image.blocks) * 36)));
    s5_image_bytes(slot, image.bytes.data(), int32_t(image.bytes.size()), nullptr, nullptr, nullptr);
    return image;
}

void print_summary(uint8_t slot, const slot_image& s, double seconds, uint32_t bps) {
    std::printf("image: %d blocks (%zu bytes), memory size code %d, service area %s\n", s.blocks,
                s.bytes.size(), s.memory_size_code, s.service_area ? "yes" : "no");
    std::printf("time: %.2f s at %u bit/s (%.0f blocks/s)\n", seconds, bps, seconds > 0 ? s.blocks / seconds : 0.0);
    int32_t serial = -1;
    uint8_t valid = 0;
    if (s5statd3_getarc_serial(slot, &serial, &valid) && valid)
        std::printf("archive serial number: %d\n", serial);
    device_params p{};
    if (s5statd3_getparams(slot, &p, &valid) && valid) {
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

// The last line of a download: the link state it ended in; a cancel says so,
// and a network failure names its failure (the link state there stays at
// "downloading" whatever went wrong).
std::string outcome_line(const tavlar::acquire::job_report& report, uint8_t link, bool network, int lang) {
    if (report.phase == tavlar::acquire::job_phase::cancelled)
        return lang == 0 ? "Загрузка отменена" : "Download cancelled";
    if (network && report.phase == tavlar::acquire::job_phase::failed && report.message) {
        const tavlar::builtin_texts texts(lang == 0 ? tavlar::language::russian : tavlar::language::english);
        return report.message->first_box(texts);
    }
    return state_text(link, lang) + " (link status " + std::to_string(link) + ")";
}

// The image of a download whose outputs failed at the end, kept in the
// settings folder so the download need not be repeated.
void keep_for_recovery(uint8_t slot) {
    const tavlar::acquire::recovery_result kept = tavlar::acquire::keep_for_recovery(slot);
    if (!kept.path.empty())
        std::fprintf(stderr, "s5tool download: the image is kept in %s\n", kept.path.c_str());
    else
        std::fprintf(stderr, "s5tool download: the image could not be kept either: %s\n", kept.error.c_str());
}

int run_download(const std::vector<std::string>& in) {
    std::vector<std::string> args = in;
    std::string port = "COM1", device, speed = "57600", timeout = "2.0", trace, raw, output, lang = "en";
    std::string address, carrier_entry;
    take_option(args, "port", port);
    take_option(args, "device", device);
    take_option(args, "speed", speed);
    take_option(args, "timeout", timeout);
    take_option(args, "trace", trace);
    take_option(args, "raw", raw);
    const bool has_address = take_option(args, "address", address);
    const bool has_entry = take_option(args, "carrier-entry", carrier_entry);
    if (!take_option(args, "output", output))
        take_option(args, "o", output);
    take_option(args, "lang", lang);
    const bool quiet = take_flag(args, "quiet");
    const bool overwrite = take_flag(args, "overwrite");
    if (!args.empty())
        throw usage_error("unexpected argument \"" + args.front() + "\"");
    if (has_address && has_entry)
        throw usage_error("--address and --carrier-entry do not go together");
    const int l = lang == "ru" ? 0 : 1;
    tavlar::acquire::acquisition_state state;
    state.port_index = port_index_of(port);
    state.speed_index = speed_index_of(speed);
    // -1: not asked for.
    const int net_address = has_address ? number_option("address", address, 0, 99) : -1;
    const int entry = has_entry ? number_option("carrier-entry", carrier_entry, 0, 255) : -1;
    float factor = 0;
    try {
        factor = std::stof(timeout);
    } catch (const std::exception&) {
        throw usage_error("--timeout takes seconds, e.g. 2.0");
    }

    // Every output is checked before the download starts: a download of
    // minutes is never thrown away for a target that cannot be written.
    const std::string archive = output.empty() ? std::string() : archive_file_name(output);
    check_distinct_outputs({raw, archive, trace});
    if (!raw.empty())
        check_output(raw, overwrite);
    if (!archive.empty()) {
        check_output(archive, overwrite);
        if (std::filesystem::exists(archive) && !is_archive_file(archive))
            throw std::runtime_error(archive + " exists and is not an archive file (it is never replaced)");
    }
    // From here a stop request (Ctrl-C, SIGTERM, SIGHUP) cancels the download,
    // so the trace's temporary file is settled like on any other end.
    watch_interrupts({SIGINT, SIGTERM, SIGHUP});
    std::optional<deferred_output> trace_file;
    if (!trace.empty())
        trace_file.emplace(trace, overwrite);

    s5_timeout(factor);
    if (!device.empty())
        s5_map_port_device(state.port_index, device.c_str());
    if (trace_file)
        s5_set_trace_file(trace_file->temporary_path().c_str());
    s5_change_language(uint8_t(l == 0 ? 0 : 1));
    install_message_printer(overwrite);

    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<tavlar::acquire::job> job =
        net_address >= 0 ? tavlar::acquire::make_network_download(state, uint8_t(net_address))
        : entry >= 0     ? tavlar::acquire::make_carrier_download(state, uint8_t(entry), std::nullopt)
                         : tavlar::acquire::make_direct_download(state);
    job->start();
    const bool tty = isatty(STDERR_FILENO);
    int last_shown = -1;
    tavlar::acquire::job_report report = job->poll();
    while (report.phase == tavlar::acquire::job_phase::running) {
        if (interrupt_requested())
            job->cancel();
        const int shown = report.percent * 16 + report.link_state;
        if (!quiet && (tty || shown / 16 / 10 != last_shown / 16 / 10 || shown % 16 != last_shown % 16)) {
            std::fprintf(stderr, tty ? "\r%3d%%  %-32s" : "%3d%%  %s\n", report.percent,
                         state_text(report.link_state, l).c_str());
            last_shown = shown;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        report = job->poll();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!quiet && tty)
        std::fputc('\n', stderr);
    if (report.message) {
        const tavlar::builtin_texts texts(l == 0 ? tavlar::language::russian : tavlar::language::english);
        std::fprintf(stderr, "s5tool download: %s\n", report.message->first_box(texts).c_str());
    }
    int status = 0;
    if (trace_file) {
        const bool complete = s5_trace_complete() == 1;
        s5_set_trace_file(nullptr);
        try {
            if (!complete)
                throw std::runtime_error("cannot write " + trace + ": a part of the trace was lost");
            trace_file->commit();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "s5tool download: %s (no trace kept)\n", e.what());
            status = 1;
        }
    }
    const bool network = net_address >= 0;
    const uint8_t link = network ? report.link_state : tavlar::acquire::library_link_state();
    const uint8_t slot = state.archive_slot;
    const bool ok = report.phase == tavlar::acquire::job_phase::succeeded;
    if (const std::string problem = ok ? std::string() : tavlar::acquire::port_problem("COM" + std::to_string(state.port_index + 1));
        !problem.empty()) {
        std::fprintf(stderr, "s5tool download: %s\n", problem.c_str());
        tavlar::acquire::release_archive(state);
        return 1;
    }
    std::printf("%s\n", outcome_line(report, ok && network ? 10 : link, network, l).c_str());
    if (!ok)
        status = 1;
    if (ok) {
        const slot_image s = image_of(slot);
        print_summary(slot, s, seconds, uint32_t(tavlar::acquire::speed_bits(state.speed_index)));
        bool kept = true;
        if (!raw.empty()) {
            try {
                write_output(raw, s.bytes, overwrite);
                std::printf("raw image written to %s\n", raw.c_str());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "s5tool download: %s\n", e.what());
                kept = false;
            }
        }
        if (!output.empty() && !save_archive(slot, output))
            kept = false;
        if (!kept) {
            keep_for_recovery(slot);
            status = 1;
        } else if (!output.empty() && !history_after_save(slot, output)) {
            status = 1;
        }
    }
    tavlar::acquire::release_archive(state);
    return status;
}

const subcommand_registrar download_command({
    "download",
    "download the archive of a meter on a serial port",
    "download [--port COM1..COM6] [--device PATH] [--speed BPS] [--timeout SECONDS]\n"
    "                [--address N | --carrier-entry K]\n"
    "                [--trace FILE] [--raw FILE] [-o|--output FILE.ss5] [--overwrite]\n"
    "                [--lang en|ru] [--quiet]\n"
    "  --device PATH   use this device for the port (instead of COMn= in surelcom.ini)\n"
    "  --speed BPS     link speed after the wake at 2400 bit/s (default 57600)\n"
    "  --timeout S     time-out factor in seconds (default 2.0)\n"
    "  --address N     network download over RS-485 from the meter at address N (0..99, 0 = any)\n"
    "  --carrier-entry K  the archive carrier serves its stored archive K first\n"
    "  --trace FILE    write every byte on the line to FILE\n"
    "  --raw FILE      write the image bytes as received\n"
    "  -o FILE         save the image as an archive file (\".ss5\" added when the name has no dot)\n"
    "  --overwrite     replace existing output files (an existing file under -o only when it\n"
    "                  is an archive file)\n"
    "The outputs are checked before the download starts; when one still fails at the\n"
    "end, the image is kept in a file of the settings folder and its path printed.\n"
    "Exit status 0 only when the whole image arrived (and was written).",
    run_download,
});

} // namespace
} // namespace s5tool
