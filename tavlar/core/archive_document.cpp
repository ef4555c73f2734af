/*
 * Keeps the one archive being shown and everything derived from it. An image comes from a file, a
 * device or the history; archive_refresh or show_history_archive turns it into the model, and
 * refresh_views builds the reports from archive_ and request_, writes the report file and tells
 * the observers and the graph. load_archive_file stops before the model, so archive_refresh has to
 * follow it. The period in request_ is derived from type_ and controls_, and must be brought up to
 * date before refresh_views runs.
 */
#include "archive_document.h"

#include "text_codec.h"
#include "text_report.h"

#include <surel_files/archive_name.h>
#include <surel_text/length_prefixed.h>
#include <surelcom.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace tavlar {
namespace {

double now_instant() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // Local time to the whole minute; tm counts years from 1900 and months from 0.
    return safe_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           safe_time(local.tm_hour, local.tm_min, 0);
}

} // namespace

// Each type reads only its own controls, so switching the type back and forth loses no choice.
report_period period_of(report_type type, const period_controls& c) {
    switch (type) {
    case report_type::month: return month_period(c.month_year, c.month);
    case report_type::day: return day_period(c.day_year, c.day_month, c.day);
    default: return period_between(c.free_start, c.free_end);
    }
}

archive_document::archive_document() : texts_(std::make_unique<builtin_texts>(language::russian)) {
    // request_ points at the template_ member, so assigning a new template in place needs no
    // change here. texts_ is replaced as an object, so set_language has to set its pointer again.
    request_.tmpl = &template_;
    request_.texts = texts_.get();
    apply_period_quietly();
}

archive_document::~archive_document() { release_slot(); }

// The document owns the slot. Marking it no_slot after the release makes a second call harmless.
void archive_document::release_slot() {
    if (slot_ != no_slot) s5_free_data(slot_);
    slot_ = no_slot;
}

archive_origin archive_document::origin() const {
    // Must be tested first: a history archive also has loaded_ set and no file name, which would
    // otherwise read as a device.
    if (history_serial_) return archive_origin::history;
    if (!loaded_) return archive_origin::none;
    return file_name_.empty() ? archive_origin::device : archive_origin::file;
}

// Drops only what was derived from the image; slot, file name and saved state are left to the
// caller, as are the notices. With arc_present_ false, refresh_views does nothing.
void archive_document::clear_model() {
    arc_present_ = false;
    archive_ = loaded_archive{};
    params_display_ = device_display{};
    range_ = {};
    table_ = {};
    ns_ = {};
}

void archive_document::drop_archive() {
    release_slot();
    history_serial_.reset();
    loaded_ = false;
    saved_ = true;
    file_name_.clear();
    clear_model();
    // Sent after all fields are reset, so observers already find the empty document.
    notify(document_change::file);
    notify(document_change::archive);
}

// The archive held before goes as soon as a read starts, so a failed read does not bring it back.
void archive_document::acquisition_started() { drop_archive(); }

void archive_document::acquisition_failed() { drop_archive(); }

load_status archive_document::load_archive_file(const std::string& path, file_result& result) {
    result = {};
    // Tested before the copy, since the path goes into a fixed 256-byte buffer.
    if (!surel::text::fits_length_prefixed(path)) return load_status::name_too_long;
    std::uint8_t name[256], used[256] = {0};
    surel::text::put_length_prefixed(name, path);
    std::uint8_t ok = 0, slot = no_slot;
    // Two answers come back: the return value tells whether the call ran, ok whether the file was
    // accepted. Only the second kind of failure drops the archive now held.
    if (s5_load_arc(name, used, 255, &ok, S5_DEVICE_METER, &slot) != S5_START_OK)
        return load_status::driver_refused; // the file was not looked at: nothing changed
    if (!ok) {
        s5_free_data(slot);
        drop_archive();
        return load_status::file_refused;
    }
    // The old slot is kept until the new image is in, because a refused call must leave the
    // document as it was.
    release_slot();
    slot_ = slot;
    history_serial_.reset();
    loaded_ = true;
    saved_ = true;
    result.name = surel::files::archive_file_name(surel::text::get_length_prefixed(used));
    file_name_ = result.name;
    // The old model is not shown beside the new image; archive_refresh builds its own.
    clear_model();
    notify(document_change::file);
    notify(document_change::archive);
    return load_status::loaded;
}

save_status archive_document::save_archive_file(const std::string& path, file_result& result) {
    result = {};
    if (!surel::text::fits_length_prefixed(path)) return save_status::name_too_long;
    // The history stays in its store; "saved" stays as it was.
    if (history_serial_) return save_status::history;
    // Stays false on every outcome below except a successful save, even if the document was saved
    // before.
    saved_ = false;
    std::uint8_t name[256], used[256] = {0};
    surel::text::put_length_prefixed(name, path);
    std::uint8_t ok = 0;
    const bool started = slot_ != no_slot && s5_save_arc(slot_, name, used, 255, &ok) != 0;
    // no_image covers both an empty slot, where the driver is not called, and a call that returned
    // 0.
    save_status status = save_status::no_image;
    if (started) {
        status = ok ? save_status::saved : save_status::declined;
        if (ok) {
            saved_ = true;
            result.name = surel::files::archive_file_name(surel::text::get_length_prefixed(used));
            file_name_ = result.name;
        }
    }
    notify(document_change::file);
    return status;
}

refresh_result archive_document::image_received(std::uint8_t slot) {
    // If the image arrived in the slot already held, releasing it would free the new image.
    if (slot != slot_) release_slot();
    slot_ = slot;
    history_serial_.reset();
    loaded_ = true;
    saved_ = false;
    // With no file name and no history serial, origin() answers device.
    file_name_.clear();
    clear_model();
    notify(document_change::file);
    return archive_refresh();
}

// Shows an archive that has no driver slot. archive_refresh must not follow, as it would find no
// slot and report an error.
refresh_result archive_document::show_history_archive(loaded_archive archive, const std::string& description,
                                                     const report_period& period) {
    release_slot();
    loaded_ = true;
    saved_ = true;
    file_name_.clear();
    clear_model();
    history_serial_ = archive.serial;
    notify(document_change::file);

    refresh_result result;
    result.messages = archive.messages;
    params_display_ = archive.params_ok ? device_display_values(archive.params, *texts_) : device_display{};
    arc_present_ = archive.model_ok;
    if (arc_present_) {
        // The serial, messages and parameters are taken from the argument above, before this move
        // empties it.
        archive_ = std::move(archive);
        request_.description = description;
        range_ = archive_.archive.archive_time_range(now_instant());
        // Sets the choices from the archive's time range; the lines below then replace them with
        // the period that was read.
        reset_period_choices();
        // The period read is a free one whatever report type was chosen before.
        controls_.free_start = period.start_instant();
        controls_.free_end = period.end_instant();
        controls_.month_year = controls_.day_year = period.start_year;
        controls_.month = controls_.day_month = period.start_month;
        controls_.day = period.start_day;
        if (type_ != report_type::period) {
            // Set directly, because set_report_type would rebuild the views before the new period
            // is in request_.
            type_ = report_type::period;
            notify(document_change::report_type);
        }
        // Needed again: reset_period_choices applied the period before the controls and the type
        // were changed.
        apply_period_quietly();
        notify(document_change::period_choices);
        result.report_file_error = refresh_views().report_file_error;
    }
    notify(document_change::archive);
    return result;
}

refresh_result archive_document::archive_refresh() {
    refresh_result result;
    // Without a slot an empty archive stands in, so the error message takes the same path as a
    // failed load.
    loaded_archive fresh = slot_ == no_slot ? loaded_archive{} : load_archive(slot_);
    if (slot_ == no_slot) fresh.messages.push_back({text_id::msg_params_driver, "ERROR !"});
    result.messages = fresh.messages;
    params_display_ = fresh.params_ok ? device_display_values(fresh.params, *texts_) : device_display{};
    if (fresh.model_ok) {
        // One copy of the blocks: the new model replaces the old one as a whole.
        archive_ = std::move(fresh);
        arc_present_ = true;
        // Another device: the device directory gives its description afresh.
        request_.description.clear();
        range_ = archive_.archive.archive_time_range(now_instant());
        reset_period_choices();
        notify(document_change::period_choices);
        const refresh_result views = refresh_views();
        result.report_file_error = views.report_file_error;
    } else {
        // Only what the held image gave: no model of an earlier image stays beside it.
        clear_model();
        // The parameters are kept without a model, so set_language can still redo their display
        // values.
        archive_.params_ok = fresh.params_ok;
        archive_.params = fresh.params;
        // Made a second time because clear_model has just emptied the values set above.
        params_display_ = fresh.params_ok ? device_display_values(fresh.params, *texts_) : device_display{};
    }
    notify(document_change::archive);
    return result;
}

// Month and day choices start from the same year and month, the day at 1. No notice is sent; the
// callers send period_choices once they are done.
void archive_document::reset_period_choices() {
    const period_choices c = initial_period_choices(range_.first, range_.last);
    controls_.free_start = c.free_start;
    controls_.free_end = c.free_end;
    controls_.month_year = controls_.day_year = c.year;
    controls_.month = controls_.day_month = c.month;
    controls_.day = 1;
    apply_period_quietly();
}

// Neither rebuilds nor notifies, for callers that still have other state to set before
// refresh_views.
void archive_document::apply_period_quietly() { request_.period = period_of(type_, controls_); }

// Finds the report type that suits an archive kind: minute archives allow only a free period, an
// hour archive turns a month report into a day report, and a day archive does the reverse. Other
// pairs stay, so hour with a free period is unchanged.
report_type coupled_report_type(archive_kind kind, report_type type) {
    if (kind == archive_kind::minute && type != report_type::period) return report_type::period;
    if (kind == archive_kind::hour && type == report_type::month) return report_type::day;
    if (kind == archive_kind::day && type == report_type::day) return report_type::month;
    return type;
}

void archive_document::select_archive_kind(archive_kind kind) {
    kind_ = kind;
    const report_type coupled = coupled_report_type(kind, type_);
    notify(document_change::kind);
    if (coupled != type_) {
        // The type chosen here leads back to the same kind: an hour archive with a month report
        // gives day, for which set_report_type picks hour again. So no second kind notice follows.
        set_report_type(coupled); // applies the period and rebuilds
        return;
    }
    refresh_views();
}

// Couples in the other direction: a month report takes the day archive, a day report the hour
// archive, and a free period keeps the kind.
void archive_document::set_report_type(report_type type) {
    type_ = type;
    const archive_kind old_kind = kind_;
    if (type == report_type::month) kind_ = archive_kind::day;
    if (type == report_type::day) kind_ = archive_kind::hour;
    notify(document_change::report_type);
    if (kind_ != old_kind) notify(document_change::kind);
    apply_period();
}

// Takes the pair as given, without coupling. Both fields are set before the first notice, so no
// observer sees the new type with the old kind.
void archive_document::select_kind_and_type(archive_kind kind, report_type type) {
    const bool type_changed = type != type_, kind_changed = kind != kind_;
    type_ = type;
    kind_ = kind;
    if (type_changed) notify(document_change::report_type);
    if (kind_changed) notify(document_change::kind);
    apply_period();
}

// Takes effect in the reports only with the next apply_period.
void archive_document::set_controls(const period_controls& controls) { controls_ = controls; }

void archive_document::apply_period(bool keep_vertical_range) {
    apply_period_quietly();
    refresh_views(keep_vertical_range);
}

void archive_document::set_free_period(double start, double end, bool keep_vertical_range) {
    controls_.free_start = start;
    controls_.free_end = end;
    notify(document_change::period_choices);
    // The rebuild still follows type_, so with a month or day report the new dates are stored but
    // do not change the period.
    apply_period(keep_vertical_range);
}

void archive_document::set_language(language lang) {
    language_ = lang;
    texts_ = std::make_unique<builtin_texts>(lang);
    // The assignment above destroyed the old texts, so the pointer must be renewed before any
    // report is built.
    request_.texts = texts_.get();
    if (archive_.params_ok) params_display_ = device_display_values(archive_.params, *texts_);
    refresh_views();
}

void archive_document::set_date_pattern(const std::string& pattern) {
    request_.date_pattern = pattern;
    refresh_views();
}

void archive_document::set_description(const std::string& text) {
    // Also ends the loop when an observer sets the same description again in answer to the views
    // notice.
    if (text == request_.description) return;
    request_.description = text;
    refresh_views();
}

void archive_document::set_ns_choices(const ns_options& options) {
    ns_options_ = options;
    // The options are already stored, so the next refresh_views with a model uses them.
    if (!arc_present_) return;
    // Only the abnormal-situations report depends on these.
    ns_ = make_ns_report(archive_, request_, ns_options_);
    refresh_result ignored;
    write_report_file(ignored);
    notify(document_change::ns_views);
}

template_load_result archive_document::load_template(const std::string& path) {
    template_load_result r = load_template_file(path);
    if (!r.loaded) return r; // unreadable: the current template stays
    template_ = std::move(*r.loaded);
    // loaded is empty for the caller in every case, so the outcome has to be read from error.
    r.loaded.reset();
    // A template that loaded with an error is used, but its path is not remembered.
    template_path_ = r.error == template_load_error::none ? path : std::string();
    notify(document_change::template_file);
    refresh_views();
    return r;
}

void archive_document::use_standard_template() {
    template_ = report_template();
    template_path_.clear();
    notify(document_change::template_file);
    refresh_views();
}

refresh_result archive_document::refresh_views(bool keep_vertical_range) {
    refresh_result result;
    if (!arc_present_) return result;
    request_.kind = kind_;
    if (table_progress) {
        // A copy, so progress reports name the kind this table was started with even if kind_
        // changes meanwhile.
        const archive_kind kind = kind_;
        request_.progress = [this, kind](std::size_t i, std::size_t n) { table_progress(i, n, kind); };
    } else {
        request_.progress = nullptr;
    }
    table_ = make_table_report(archive_, request_);
    ns_ = make_ns_report(archive_, request_, ns_options_);
    write_report_file(result);
    notify(document_change::views);
    // Comes after the notice, so observers have handled the new tables before the graph is given
    // its rows. keep_vertical_range is only passed on here.
    if (graph_hook)
        graph_hook(graph_hook_input{table_.table.rows, kind_, request_.period, range_,
                               archive_.archive.mass_units(kind_), archive_.serial, keep_vertical_range});
    return result;
}

// The text reports also go to a file in the archive folder; both use the same
// name, so the file holds the report built last (the abnormal situations).
void archive_document::write_report_file(refresh_result& result) const {
    // An empty folder turns the file off, and it also makes back() below valid.
    if (report_folder_.empty()) return;
    std::string folder = report_folder_;
    if (folder.back() != '/') folder += '/';
    std::string error;
    if (!write_text_file(folder + report_temp_file, ns_.lines, error, false)) result.report_file_error = error;
}

int archive_document::add_observer(observer o) {
    // Ids only count up, so the id of a removed observer does not come to mean another one.
    observers_.emplace_back(next_observer_, std::move(o));
    return next_observer_++;
}

void archive_document::remove_observer(int id) {
    std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

void archive_document::notify(document_change change) {
    // A copy: an observer may add or remove observers.
    const auto current = observers_;
    // An observer removed during this round is still called in it, and one added is first called
    // at the next change.
    for (const auto& entry : current) entry.second(change);
}

} // namespace tavlar
