// The viewer's document: the one archive image it holds (library slot, file,
// flags), the model built from it, the choices the views depend on (kind,
// report type, period, template, filters) and the last built table and
// reports. Windows read it and call its operations; they keep no archive
// state of their own.
#pragma once

#include "archive_load.h"
#include "device_display.h"
#include "no_slot.h"
#include "report_builder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavlar {

// Report type of the display parameters: the period is chosen freely, is one
// month (daily report) or one day (hourly report).
enum class report_type : std::uint8_t { period = 0, month = 1, day = 2 };

// What the period controls of the display-parameters window hold.
struct period_controls {
    double free_start = 0.0, free_end = 0.0; // minutes are what counts
    int month_year = 2008, month = 1;        // month selection
    int day_year = 2008, day_month = 1, day = 1; // day selection
};

// The period a report type takes from the controls.
report_period period_of(report_type type, const period_controls& controls);

// The report type a kind leaves in force: the minute archive needs a free
// period, the hour archive no month report, the day archive no day report.
report_type coupled_report_type(archive_kind kind, report_type type);

// What the graph page draws from after each rebuild. The graph (a later
// feature) installs archive_document::graph_hook; the document calls it as
// the last step of refresh_views:
//   rows        the table's row data (time, V, dV, flags; -1/255 where none)
//   kind        the archive kind shown (the data-type choice is the total
//               for the minute archive, free otherwise)
//   period      the reporting period the rows were built for
//   range       the whole archive's time range (for undo-zoom)
//   mass_units  tons instead of cubic metres for the kind
//   serial      the image's serial number (<= 0: unknown)
//   keep_vertical_range  set by zoom and scroll of the graph itself
struct graph_hook_input {
    const std::vector<table_row>& rows;
    archive_kind kind;
    report_period period;
    time_range range;
    bool mass_units;
    std::int32_t serial;
    bool keep_vertical_range;
};

// What changed, for the windows that show the document.
enum class document_change {
    archive,        // a refresh ran: parameters, serial, model (or failed)
    views,          // table and reports were rebuilt
    ns_views,       // only the abnormal-situations report was rebuilt
    period_choices, // the period controls were rewritten (after a build)
    report_type,    // the report type (and maybe the kind) changed
    kind,           // the archive kind changed
    file,           // file name or flags changed (open, save, download)
    template_file,  // another template is in force
};

// The result of loading an archive file.
enum class load_status {
    loaded,         // the file is the held image now
    driver_refused, // the library did not start the load (busy or no slot)
    file_refused,   // the library refused the file (and said why in its own box)
    name_too_long,  // the path does not fit the library's 255-byte names
};

enum class save_status {
    saved,    // written
    no_image, // the slot holds no image
    declined, // the user refused to overwrite, or the library refused to write
    name_too_long, // the path does not fit the library's 255-byte names
    history,  // the document shows a meter's history: there is no image to save
};

// Where the held archive came from, as the caption and the status line tell it.
enum class archive_origin {
    none,    // nothing is held
    device,  // a download not yet saved to a file
    file,    // an archive file (opened, or the image saved to it)
    history, // a meter's history from the store
};

struct file_result {
    std::string name; // the name the library used; empty when nothing happened
    bool ok() const { return !name.empty(); }
};

// Messages of a refresh, in the order they arose (texts by key, captions as shown).
struct refresh_result {
    std::vector<archive_message> messages;
    std::string report_file_error; // the temporary report file could not be written
};

class archive_document {
  public:
    archive_document();
    ~archive_document();
    archive_document(const archive_document&) = delete;
    archive_document& operator=(const archive_document&) = delete;

    // --- the held image --------------------------------------------------------
    // Every window reads these; after each operation below they agree with
    // each other and with what the views show.
    std::uint8_t slot() const { return slot_; }
    bool archive_loaded() const { return loaded_; }
    // Nothing would be lost by closing: nothing is held, or it is on disk.
    bool archive_saved() const { return saved_; }
    archive_origin origin() const;
    // The archive file the held image is (empty unless origin() is file).
    const std::string& file_name() const { return file_name_; }

    // Loads an archive file into a new slot. A path longer than the library's
    // 255-byte names is refused, never cut (a cut name is another file), and
    // so is a load the library does not start (busy, no slot): both change
    // nothing. On success the old slot is released and the file is held
    // (loaded, saved); call archive_refresh afterwards to build the model. A
    // file the library refused (it said why) leaves no archive: the old one is
    // released and nothing is shown, saved or asked about at closing.
    load_status load_archive_file(const std::string& path, file_result& result);
    // Saves the held image; saved only when the library wrote the file. A path
    // longer than 255 bytes is refused and changes nothing.
    save_status save_archive_file(const std::string& path, file_result& result);
    // An acquisition (a download) starts: the held image is released, so a
    // download that fails leaves no archive.
    void acquisition_started();
    // A download left a complete image in `slot`: it becomes the held one
    // (any other slot is released), from the device, not saved, and the
    // model is built from it alone (no earlier model survives a failed build).
    refresh_result image_received(std::uint8_t slot);
    // The acquisition ended without an image: no archive is held.
    void acquisition_failed();
    // A meter's history read from the store becomes what the document shows:
    // no slot and no file (nothing to save as an archive file, nothing to
    // lose on closing), the free period set to `period`, the views rebuilt.
    refresh_result show_history_archive(loaded_archive archive, const std::string& description,
                                        const report_period& period);
    // The meter whose history is shown; nothing while an image is held.
    std::optional<std::int32_t> history_serial() const { return history_serial_; }

    // --- model -------------------------------------------------------------------
    // Reads parameters, model, serial and events of the held slot, then (with
    // an archive present) resets the period choices and rebuilds the views.
    refresh_result archive_refresh();
    bool arc_present() const { return arc_present_; }
    const loaded_archive& archive() const { return archive_; }
    // Parameter texts; empty when the parameters could not be read.
    const device_display& params_display() const { return params_display_; }
    std::int32_t serial() const { return arc_present_ ? archive_.serial : -1; }
    time_range archive_range() const { return range_; }

    // --- choices -----------------------------------------------------------------
    archive_kind kind() const { return kind_; }
    report_type type() const { return type_; }
    const period_controls& controls() const { return controls_; }
    const report_period& period() const { return request_.period; }
    language lang() const { return language_; }
    const std::string& date_pattern() const { return request_.date_pattern; }
    const std::string& description() const { return request_.description; }
    const ns_options& ns_choices() const { return ns_options_; }
    // The template file in force; empty for the standard template.
    const std::string& template_path() const { return template_path_; }

    // The kind chosen on the main window, with its coupling to the report type
    // (minute needs a free period, hour no month report, day no day report).
    void select_archive_kind(archive_kind kind);
    // Kind and report type at once (a pair coupled_report_type leaves as it
    // is, e.g. where a standard workbook ended); applies the period and rebuilds.
    void select_kind_and_type(archive_kind kind, report_type type);
    // Report type: month forces the day archive, day the hour archive; the
    // period is applied again and the views rebuilt.
    void set_report_type(report_type type);
    // New period controls (not applied until apply_period).
    void set_controls(const period_controls& controls);
    // Takes the period of the current type from the controls and rebuilds.
    void apply_period(bool keep_vertical_range = false);
    // A zoom or pan of the graph: the free period follows the shown window,
    // the period choices are told and the views rebuilt.
    void set_free_period(double start, double end, bool keep_vertical_range);
    void set_language(language lang);
    void set_date_pattern(const std::string& pattern);
    void set_description(const std::string& text);
    // Filters and total of the abnormal-situations report; rebuilds only that report.
    void set_ns_choices(const ns_options& options);
    // Folder of the temporary report file "_arctms_.tx_"; empty: none is written.
    void set_report_folder(const std::string& folder) { report_folder_ = folder; }
    const std::string& report_folder() const { return report_folder_; }
    // Takes a template file; on a refusal the standard template is used. The
    // views are rebuilt unless the file could not be read at all.
    template_load_result load_template(const std::string& path);
    void use_standard_template();

    // --- views -------------------------------------------------------------------
    // Rebuilds table, text report, abnormal-situations report and graph (in
    // that order); does nothing while no archive is present.
    refresh_result refresh_views(bool keep_vertical_range = false);
    const table_report& table() const { return table_; }
    const ns_report& ns() const { return ns_; }
    // The texts of the document's language.
    const text_source& texts() const { return *texts_; }
    const report_request& request() const { return request_; }

    // --- hooks -------------------------------------------------------------------
    // Filled by the graph page; called as the last step of refresh_views.
    std::function<void(const graph_hook_input&)> graph_hook;
    // Called with (block index, block count, kind) while the table is built.
    std::function<void(std::size_t, std::size_t, archive_kind)> table_progress;
    using observer = std::function<void(document_change)>;
    // Observers are told after each change; the id removes one again.
    int add_observer(observer o);
    void remove_observer(int id);

  private:
    void notify(document_change change);
    void release_slot();
    // Forgets the model and everything shown from it.
    void clear_model();
    // Releases the held image and the model: nothing is held afterwards.
    void drop_archive();
    void reset_period_choices();
    void apply_period_quietly();
    void write_report_file(refresh_result& result) const;

    std::uint8_t slot_ = no_slot;
    bool loaded_ = false;
    bool saved_ = true;
    std::string file_name_;
    std::optional<std::int32_t> history_serial_;

    bool arc_present_ = false;
    loaded_archive archive_;
    device_display params_display_;
    time_range range_;

    archive_kind kind_ = archive_kind::hour;
    report_type type_ = report_type::period;
    period_controls controls_;
    language language_ = language::russian;
    std::unique_ptr<text_source> texts_;
    report_template template_;
    std::string template_path_;
    report_request request_;
    ns_options ns_options_;
    std::string report_folder_;

    table_report table_;
    ns_report ns_;

    std::vector<std::pair<int, observer>> observers_;
    int next_observer_ = 1;
};

// Name of the temporary report file in the archive folder.
inline constexpr const char* report_temp_file = "_arctms_.tx_";

} // namespace tavlar
