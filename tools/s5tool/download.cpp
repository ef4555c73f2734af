// s5tool download: the archive download of a meter on a serial port, with the
// progress and the link state shown while it runs.
#include "archive_file.h"
#include "archive_target.h"
#include "core_texts.h"
#include "downloads.h"
#include "history_hook.h"
#include "interrupt.h"
#include "meter_cli.h"
#include "output_target.h"
#include "speed_table.h"
#include "surel_files/archive_name.h"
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

// Any lang other than 0 gives English; run_download passes 0 for "ru" and 1 otherwise.
std::string state_text(uint8_t code, int lang) {
    return tavlar::builtin_text(tavlar::link_state_text(code), lang == 0 ? tavlar::language::russian
                                                                           : tavlar::language::english);
}

// The image of a slot: its bytes (block count x 36 of them) and geometry.
struct slot_image {
    std::vector<uint8_t> bytes;
    int32_t blocks = 0;
    uint8_t memory_size_code = 0, service_area = 0;
};

// Asks the library twice: the first call passes no buffer and fetches the size and the geometry,
// the second fills the buffer sized from them. The result is a copy, independent of the slot.
slot_image image_of(uint8_t slot) {
    slot_image image;
    const int32_t size = s5_image_bytes(slot, nullptr, 0, &image.blocks, &image.memory_size_code, &image.service_area);
    // The size is capped at 36 bytes per block, so 100 blocks give at most 3600 bytes even when a
    // larger size is reported. The product is taken in 64 bits so that a large block count cannot
    // overflow it.
    image.bytes.resize(size_t(std::min<int64_t>(size, int64_t(image.blocks) * 36)));
    s5_image_bytes(slot, image.bytes.data(), int32_t(image.bytes.size()), nullptr, nullptr, nullptr);
    return image;
}

// The geometry comes from the copied image, but the serial number and the device parameters are
// read from the slot, so this must run before s5_free_data.
void print_summary(uint8_t slot, const slot_image& s, double seconds, uint32_t bps) {
    std::printf("image: %d blocks (%zu bytes), memory size code %d, service area %s\n", s.blocks,
                s.bytes.size(), s.memory_size_code, s.service_area ? "yes" : "no");
    // A duration of zero prints 0 blocks/s instead of dividing by it; 500 blocks in 4 s print 125.
    std::printf("time: %.2f s at %u bit/s (%.0f blocks/s)\n", seconds, bps, seconds > 0 ? s.blocks / seconds : 0.0);
    int32_t serial = -1;
    uint8_t valid = 0;
    // The return value and valid are separate answers. Unless both hold, the serial line is left
    // out.
    if (s5statd3_getarc_serial(slot, &serial, &valid) && valid)
        std::printf("archive serial number: %d\n", serial);
    device_params p{};
    if (s5statd3_getparams(slot, &p, &valid) && valid) {
        std::printf("meter date: %02u.%02u.%04u", p.day, p.month, p.year);
        // A negative time of day leaves the date standing alone.
        if (p.time_of_day >= 0) {
            // The time is a fraction of a day, rounded to the nearest minute: 0.75 * 1440 + 0.5 =
            // 1080.5, cut to 1080, prints 18:00.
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
    // Tested first, so a stopped network download is reported as a cancel even when its report
    // carries a message. A network failure without a message falls through to the link state line.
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
    // An empty path in the result means that nothing was kept, and error then holds the reason.
    // The slot is still freed by the caller afterwards.
    const tavlar::acquire::recovery_result kept = tavlar::acquire::keep_for_recovery(slot);
    if (!kept.path.empty())
        std::fprintf(stderr, "s5tool download: the image is kept in %s\n", kept.path.c_str());
    else
        std::fprintf(stderr, "s5tool download: the image could not be kept either: %s\n", kept.error.c_str());
}

// CLI11 holds references to these members from define until parsing ends, so the object must not
// move or die in between.
struct download_args {
    std::string raw, output;
    bool quiet = false, overwrite = false;
    link_cli link;
};

void define(CLI::App& app, download_args& a) {
    add_link_options(app, a.link, "57600", with_address | with_carrier_entry | with_retries | with_trace);
    app.add_option("--raw", a.raw, "write the image bytes as received to FILE");
    app.add_option("-o,--output", a.output,
                   "save the image as an archive file (\".ss5\" added when the name has no dot)");
    app.add_flag("--overwrite", a.overwrite,
                 "replace existing output files (an existing file under -o only when it is an archive file)");
    app.add_flag("--quiet", a.quiet, "no progress lines");
}

// Checks options and outputs, runs the job through drive, settles the trace and then writes the
// image. It does not call link.apply(), which would hand the library the final trace path; here
// the language is set directly and the trace goes to a temporary file first.
int run_download(download_args& a) {
    const link_cli& link = a.link;
    const std::string& raw = a.raw;
    const std::string& output = a.output;
    const std::string& trace = link.trace;
    const bool overwrite = a.overwrite, quiet = a.quiet;
    // A usage_error makes main print the help and exit with 2; the runtime_error thrown further
    // down ends with 1 and no help.
    if (link.target.network && link.target.carrier_entry)
        throw usage_error("--address and --carrier-entry do not go together");
    if (link.target.retries > 0 && !link.target.network)
        throw usage_error("--retries applies to the network download (--address)");
    const int l = link.lang == "ru" ? 0 : 1;

    // Every output is checked before the download starts: a download of
    // minutes is never thrown away for a target that cannot be written.
    const std::string archive = output.empty() ? std::string() : surel::files::archive_file_name(output);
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
    // Stays empty without --trace, which later decides whether there is a trace to settle.
    std::optional<deferred_output> trace_file;
    if (!trace.empty())
        trace_file.emplace(trace, overwrite);

    if (trace_file)
        s5_set_trace_file(trace_file->temporary_path().c_str());
    s5_change_language(uint8_t(l));
    install_message_printer(overwrite);

    tavlar::acquire::acquisition_session session;
    session.set_target(link.target);
    const bool network = link.target.network;
    const auto start = std::chrono::steady_clock::now();
    // If the start fails, started is false and drive goes straight to reporting the error without
    // polling.
    const bool started = network                   ? session.start_network_download()
                         : link.target.carrier_entry ? session.start_carrier_download()
                                                     : session.start_direct_download();
    const bool tty = isatty(STDERR_FILENO);
    int last_shown = -1;
    // While drive polls, its own handler replaces the one watch_interrupts set for SIGINT, so the
    // test inside mainly catches SIGTERM and SIGHUP. The flag stays set, so cancel may be called
    // on several passes.
    const bool ok = drive(session, "download", started, link, [&](const tavlar::acquire::job_report& r) {
        // SIGTERM and SIGHUP cancel as Ctrl-C does, so the partial files go.
        if (interrupt_requested())
            session.cancel();
        // Packs percent and link state into one number to compare with the last one shown; this
        // needs link states below 16. 37% in state 5 gives 597, from which 597 / 16 / 10 = 3 and
        // 597 % 16 = 5 come back.
        const int shown = r.percent * 16 + r.link_state;
        // Away from a terminal a line appears only when the tens of percent or the state change:
        // after 37%, 39% prints nothing and 40% does. The initial -1 leaves a remainder of -1,
        // which no state equals, so the first report is shown.
        if (!quiet && (tty || shown / 16 / 10 != last_shown / 16 / 10 || shown % 16 != last_shown % 16)) {
            // On a terminal the carriage return rewrites the same line, and the padding covers
            // what a longer text left behind.
            std::fprintf(stderr, tty ? "\r%3d%%  %-32s" : "%3d%%  %s\n", r.percent, state_text(r.link_state, l).c_str());
            last_shown = shown;
        }
    }) == 0;
    // drive keeps its last report to itself and the callback sees running ones only, so the final
    // phase takes one more poll.
    const tavlar::acquire::job_report report = session.poll();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!quiet && tty)
        std::fputc('\n', stderr);
    const auto& error = session.error();
    int status = 0;
    if (trace_file) {
        // Completeness is asked while the trace is still set, and the library lets go of the
        // temporary file before commit puts it in place. A lost trace makes the exit status 1 but
        // does not stop the image from being saved.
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
    // A network job carries its state in the report; the serial downloads leave theirs in the
    // library.
    const uint8_t link_state = network ? report.link_state : tavlar::acquire::library_link_state();
    // A port that did not open has said why; the link state adds nothing.
    if (!ok && error && error->port)
        return 1;
    std::printf("%s\n", outcome_line(report, ok && network ? 10 : link_state, network, l).c_str());
    if (!ok)
        status = 1;
    const auto taken = session.take_image();
    if (ok && taken) {
        const uint8_t slot = *taken;
        const slot_image s = image_of(slot);
        print_summary(slot, s, seconds, uint32_t(tavlar::acquire::speed_bits(link.target.speed_index)));
        // A failed raw file does not prevent the archive from being tried. Either failure clears
        // kept, and one recovery copy then covers both.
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
        // The history is merged only after every requested output was written, since it works from
        // the saved archive. A failed merge changes the exit status but needs no recovery copy.
        if (!kept) {
            keep_for_recovery(slot);
            status = 1;
        } else if (!output.empty() && !history_after_save(slot, output)) {
            status = 1;
        }
        // Comes last because the summary, the archive, the recovery copy and the history all read
        // the slot.
        s5_free_data(slot);
    }
    return status;
}

const subcommand_registrar download_command(cli_subcommand<download_args>(
    "download", "download the archive of a meter on a serial port", define, run_download,
    "The speed is the link speed after the wake at 2400 bit/s. With --address the network\n"
    "download runs over RS-485 (with --retries a bad frame is tried again); with\n"
    "--carrier-entry the archive carrier serves its stored archive first. The outputs\n"
    "are checked before the download starts; when one still\n"
    "fails at the end, the image is kept in a file of the settings folder and its path\n"
    "printed. Ctrl-C stops the download at its next step.\n"
    "Exit status 0 only when the whole image arrived (and was written)."));

} // namespace
} // namespace s5tool
