#include "collect.h"

#include "acquire/fastload_run.h"
#include "archive_load.h"
#include "image_digest.h"
#include "surel_files/archive_file_check.h"
#include "surel_text/length_prefixed.h"
#include "surelcom.h"

#include <ctime>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace tavlar::fleet {
namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

std::tm local_now() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

// Writes the image as an archive file (the library writes it atomically); an
// existing file is replaced only when it is an archive file itself.
void keep_file(const held_image& image, const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) throw std::runtime_error("cannot create the folder of " + path + ": " + ec.message());
    if (fs::exists(path) && !surel::files::is_archive_file(path))
        throw std::runtime_error(path + " exists and is not an archive file (it is never replaced)");
    if (!surel::text::fits_length_prefixed(path)) throw std::runtime_error(path + ": the path is longer than 255 bytes");
    std::uint8_t name[256], out_name[256], ok = 0;
    surel::text::put_length_prefixed(name, path);
    // Quiet: a file of an earlier run in the same hour is replaced without a question.
    s5_fastload_mode(1);
    if (s5_save_arc(image.slot(), name, out_name, 255, &ok) != 1 || !ok)
        throw std::runtime_error("cannot write " + path);
}

// Reads a meter with its attempts; the image or the last failure.
meter_read read_with_attempts(const collect_plan& plan, const meter_reader& reader, meter_outcome& out) {
    meter_read got;
    const int attempts = std::max(1, plan.attempts);
    for (out.attempts = 1;; ++out.attempts) {
        got = reader(out.address);
        if (got.image || out.attempts >= attempts) return got;
        std::this_thread::sleep_for(plan.retry_wait);
    }
}

// One meter between its read and the end of its merge.
struct merge_work {
    meter_outcome out;
    std::optional<loaded_archive> archive; // decoded image, when one arrived
    std::string digest;
};

// On the reading thread: what needs the library's slot.
void decode(const collect_plan& plan, const held_image& image, merge_work& work) {
    meter_outcome& out = work.out;
    out.read = true;
    out.frames = image.blocks();
    work.archive = load_archive(image.slot());
    if (work.archive->serial > 0) out.serial = work.archive->serial;
    work.digest = history::sha256_hex(image.bytes());
    if (plan.keep_folder && work.archive->serial > 0) {
        // The file is only a copy; a file that cannot be kept fails the meter
        // (after the merge) so that the run's status shows it.
        try {
            const std::string path =
                kept_file_name(*plan.keep_folder, out.serial, plan.local_time ? plan.local_time() : local_now());
            keep_file(image, path);
            out.kept_file = path;
        } catch (const std::exception& e) {
            out.error = "merged, but the archive file was not kept: " + std::string(e.what());
        }
    }
}

// On the merging thread: the store and the caller's `done`.
void merge(merge_work& work, history::history_store& store, const meter_done& done) {
    meter_outcome& out = work.out;
    const auto start = clock_type::now();
    if (!work.archive) {
        if (done) done(out, nullptr);
        out.own_seconds += seconds_since(start);
        return;
    }
    try {
        history::import_source source;
        source.archive = &*work.archive;
        source.digest = work.digest;
        source.origin = "collect, address " + std::to_string(out.address);
        source.report_added = true;
        const history::import_result result = store.import_archive(source);
        out.readings_new = result.readings_new;
        out.conflicts = result.conflicts;
        out.events_new = result.events_new;
        out.ok = out.error.empty();
        const merged_meter info{&result, &*work.archive, store.description(out.serial)};
        if (done) done(out, &info);
    } catch (const std::exception& e) {
        out.ok = false;
        out.error = "read, but not merged into the history: " + std::string(e.what());
        if (done) done(out, nullptr);
    }
    out.own_seconds += seconds_since(start);
}

} // namespace

std::string kept_file_name(const std::string& folder, std::int32_t serial, const std::tm& local) {
    return autoload_file_name((std::filesystem::path(folder) / std::to_string(serial)).string(), local);
}

std::vector<meter_outcome> collect(const collect_plan& plan, const meter_reader& reader,
                                   history::history_store& store, const meter_done& done) {
    std::vector<meter_outcome> outcomes;
    outcomes.reserve(plan.meters.size());
    // The merge (and `done`) of one meter runs while the next meter is read,
    // so the line never waits for the store or the broker. Merges run one at
    // a time and in order; everything that calls the library (reading,
    // decoding, keeping the file) stays on this thread.
    std::shared_ptr<merge_work> merging;
    std::future<void> merged;
    auto settle = [&] {
        if (!merging) return;
        merged.get();
        outcomes.push_back(std::move(merging->out));
        merging.reset();
    };
    for (const fleet_meter& m : plan.meters) {
        auto work = std::make_shared<merge_work>();
        meter_outcome& out = work->out;
        out.address = m.address;
        out.serial = m.serial.value_or(-1);
        const auto line_start = clock_type::now();
        meter_read got = read_with_attempts(plan, reader, out);
        out.line_seconds = seconds_since(line_start);
        out.read_at = history::utc_now_text();
        const auto own_start = clock_type::now();
        if (got.image) {
            try {
                decode(plan, *got.image, *work);
            } catch (const std::exception& e) {
                work->archive.reset();
                out.error = "read, but the image could not be decoded: " + std::string(e.what());
            }
        } else {
            out.error = got.error;
        }
        got.image.reset(); // the slot is free before the next read
        out.own_seconds = seconds_since(own_start);
        settle();
        merging = work;
        merged = std::async(std::launch::async, [work, &store, &done] { merge(*work, store, done); });
    }
    settle();
    return outcomes;
}

} // namespace tavlar::fleet
