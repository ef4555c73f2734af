// The document over real archive files: images from the simulator's
// generator saved through the library, loaded, saved and rebuilt.
#include "archive_document.h"
#include "archive_gen.h"
#include "image_slot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace tavlar {
namespace {

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

// Gives each test its own directory under the system's temporary folder. The process id and test
// name in the path keep test programs that run at the same time apart, and TearDown removes the
// directory with whatever the test left in it.
class ArchiveDocument : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("doc_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A generated image (small memory, a few months, days and hours) as a file.
    std::string image_file(const std::string& name, std::uint32_t serial = 4321) {
        // Apart from the serial, each call uses the same options, so results can be compared
        // between files: a.ss5 and a b.ss5 with serial 99 are expected to give hour tables of
        // equal length.
        s5sim::gen_options o;
        o.memory_code = 1;
        o.months = 3;
        o.days = 5;
        o.serial = serial;
        o.seed = 7;
        const std::string path = (dir_ / name).string();
        // This cannot be an ASSERT, because a fatal assertion needs a function that returns void.
        // After a failure here the path is still returned, and the load in the test fails as well.
        EXPECT_TRUE(surel::test::save_image_file(s5sim::render(s5sim::make_model(o)), 1, 1, path));
        return path;
    }
    // A file that cannot be opened gives an empty string, so a missing file shows up as a mismatch
    // in the caller's comparison.
    std::string file_text(const std::string& name) const {
        std::ifstream in(dir_ / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
};

// Every line, the last one included, ends with a newline, which is the form the report file is
// expected to have. No lines give an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

TEST_F(ArchiveDocument, OpensAFileAndBuildsEveryView) {
    const std::string path = image_file("a.ss5");
    archive_document doc;
    // Set before the refresh, because the refresh writes the temporary report file and file_text
    // looks for it in the test's directory.
    doc.set_report_folder(dir_.string());
    std::vector<document_change> changes;
    doc.add_observer([&](document_change c) { changes.push_back(c); });
    int graph_calls = 0;
    std::size_t graph_rows = 0;
    // The hook has to be in place before the refresh, which is where the rows are built and handed
    // over. It records the row count so that the graph can be checked against the hour table.
    doc.graph_hook = [&](const graph_hook_input& in) {
        ++graph_calls;
        graph_rows = in.rows.size();
        EXPECT_EQ(in.kind, archive_kind::hour);
        EXPECT_EQ(in.serial, 4321);
    };

    file_result r;
    ASSERT_EQ(doc.load_archive_file(path, r), load_status::loaded);
    EXPECT_EQ(r.name, path);
    EXPECT_TRUE(doc.archive_loaded());
    EXPECT_TRUE(doc.archive_saved());
    EXPECT_FALSE(doc.arc_present()); // until the refresh
    EXPECT_NE(doc.slot(), no_slot);

    // Loading only puts the image into a slot. This second step decodes it into the model, sets
    // the period to the archive's range and builds the table, the event report and the graph rows.
    const refresh_result refreshed = doc.archive_refresh();
    EXPECT_TRUE(refreshed.messages.empty());
    EXPECT_TRUE(refreshed.report_file_error.empty());
    ASSERT_TRUE(doc.arc_present());
    EXPECT_EQ(doc.serial(), 4321);
    EXPECT_FALSE(doc.params_display().total_volume.empty());
    EXPECT_EQ(doc.params_display().medium, "Вода/пар");
    // The free period spans the archive; the hour table covers its days.
    const time_range range = doc.archive_range();
    EXPECT_EQ(doc.period().start_instant(), period_between(range.first, range.last).start_instant());
    EXPECT_GT(doc.table().table.rows.size(), 24u);
    EXPECT_EQ(graph_calls, 1);
    EXPECT_EQ(graph_rows, doc.table().table.rows.size());
    EXPECT_EQ(doc.table().lines.front(), "Часовой архив стационарного расходомера \"Сурел-5\"");
    // The temporary report file holds the report built last (abnormal situations).
    EXPECT_EQ(file_text(report_temp_file), joined(doc.ns().lines));
    EXPECT_NE(std::find(changes.begin(), changes.end(), document_change::views), changes.end());
    // The archive change must be the last one told. Together with the check above, this means that
    // a views change was announced before it.
    EXPECT_EQ(changes.back(), document_change::archive);
}

// After each way an archive goes away nothing of it is left: no slot, no
// file, no model, nothing to save.
void expect_nothing_held(const archive_document& doc) {
    EXPECT_EQ(doc.slot(), no_slot);
    EXPECT_FALSE(doc.archive_loaded());
    // With no archive held the flag reads true. It is not fixed at that, though: an attempt to
    // save with no image leaves it false, as SavingFollowsTheSavedFlagRules checks.
    EXPECT_TRUE(doc.archive_saved());
    EXPECT_EQ(doc.origin(), archive_origin::none);
    EXPECT_TRUE(doc.file_name().empty());
    EXPECT_FALSE(doc.arc_present());
    // -1 stands for no serial number; a decoded image gives its own, such as 4321.
    EXPECT_EQ(doc.serial(), -1);
    EXPECT_TRUE(doc.params_display().total_volume.empty());
    EXPECT_TRUE(doc.table().lines.empty());
    EXPECT_TRUE(doc.ns().lines.empty());
}

TEST_F(ArchiveDocument, EveryWayAnArchiveGoesAwayLeavesNothingHeld) {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the load reads it.
    std::ofstream(dir_ / "text.ss5") << "not an archive\n";
    const std::string good = image_file("a.ss5");
    const struct {
        const char* name;
        std::function<void(archive_document&)> outcome;
    } cases[] = {
        {"a refused file", [&](archive_document& doc) {
             file_result r;
             EXPECT_EQ(doc.load_archive_file((dir_ / "text.ss5").string(), r), load_status::file_refused);
             EXPECT_TRUE(r.name.empty());
         }},
        {"a download starts", [](archive_document& doc) { doc.acquisition_started(); }},
        {"a download fails", [](archive_document& doc) { doc.acquisition_failed(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        archive_document doc;
        file_result r;
        ASSERT_EQ(doc.load_archive_file(good, r), load_status::loaded);
        doc.archive_refresh();
        ASSERT_TRUE(doc.arc_present());
        // The observer is added only after the load and refresh, so the list holds just the
        // changes that the outcome itself causes. Added earlier, it would also catch those of the
        // load, and the checks below could pass without any new announcement.
        std::vector<document_change> told;
        doc.add_observer([&told](document_change change) { told.push_back(change); });
        c.outcome(doc);
        expect_nothing_held(doc);
        EXPECT_NE(std::find(told.begin(), told.end(), document_change::archive), told.end());
        EXPECT_NE(std::find(told.begin(), told.end(), document_change::file), told.end());
    }
}

TEST_F(ArchiveDocument, ALoadWithNoFreeSlotIsADriverRefusalThatChangesNothing) {
    const std::string path = image_file("a.ss5"), other = image_file("b.ss5");
    archive_document doc;
    file_result r;
    ASSERT_EQ(doc.load_archive_file(path, r), load_status::loaded);
    doc.archive_refresh();
    const std::uint8_t held = doc.slot();
    // A copy of the lines, so that the comparison after the refused load is with what was shown
    // before it.
    const std::vector<std::string> shown = doc.table().lines;
    s5sim::gen_options o;
    o.memory_code = 1;
    const bytes image = s5sim::render(s5sim::make_model(o));
    std::vector<std::uint8_t> taken;
    // Takes slots until image_slot throws, which is the sign that none is left, so that the next
    // load finds no room. The bound of 200 just keeps the loop finite.
    try {
        for (int i = 0; i < 200; ++i) taken.push_back(surel::test::image_slot(image, 1, 1));
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(doc.load_archive_file(other, r), load_status::driver_refused);
    // The file was never read: the archive on view stays whole.
    EXPECT_EQ(doc.slot(), held);
    EXPECT_EQ(doc.file_name(), path);
    EXPECT_TRUE(doc.arc_present());
    EXPECT_EQ(doc.table().lines, shown);
    // The test took these slots itself, so it must give them back. They come from the same supply
    // the document draws on: the load that follows needs a free one, and so may later tests in
    // this process.
    for (std::uint8_t slot : taken) s5_free_data(slot);
    EXPECT_EQ(doc.load_archive_file(path, r), load_status::loaded);
}

TEST_F(ArchiveDocument, SavingFollowsTheSavedFlagRules) {
    archive_document doc;
    file_result r;
    EXPECT_EQ(doc.save_archive_file((dir_ / "none.ss5").string(), r), save_status::no_image);
    // The flag reads false after this save without an image, and again after the declined
    // overwrite below, even though copy.ss5 already exists by then.
    EXPECT_FALSE(doc.archive_saved());

    ASSERT_EQ(doc.load_archive_file(image_file("a.ss5"), r), load_status::loaded);
    doc.archive_refresh();
    // Kept to compare with the table built from the saved copy at the end, which shows that saving
    // and loading lose nothing the report shows.
    const std::vector<std::string> before = doc.table().lines;
    // No name extension: the library writes "copy.ss5" (and reports the name as
    // given); the document names the file written, as a load of the bare name does.
    EXPECT_EQ(doc.save_archive_file((dir_ / "copy").string(), r), save_status::saved);
    EXPECT_EQ(r.name, (dir_ / "copy.ss5").string());
    EXPECT_TRUE(fs::is_regular_file(dir_ / "copy.ss5"));
    EXPECT_TRUE(doc.archive_saved());
    EXPECT_EQ(doc.file_name(), r.name);
    archive_document reader;
    file_result read;
    ASSERT_EQ(reader.load_archive_file((dir_ / "copy").string(), read), load_status::loaded);
    EXPECT_EQ(read.name, (dir_ / "copy.ss5").string());
    // Overwriting needs a yes; with no message handler the library answers no.
    EXPECT_EQ(doc.save_archive_file((dir_ / "copy.ss5").string(), r), save_status::declined);
    EXPECT_FALSE(doc.archive_saved());

    // A path the library's names cannot hold is refused whole: a cut one would
    // name another file.
    const std::string long_path = (dir_ / (std::string(300 - dir_.string().size(), 'x') + ".ss5")).string();
    // The name is sized from the directory's length d: d, a separator, 300 - d letters and the 4
    // characters of the extension make 305, wherever the temporary folder is. This needs d to be
    // below 300.
    ASSERT_GT(long_path.size(), 255u);
    EXPECT_EQ(doc.save_archive_file(long_path, r), save_status::name_too_long);
    EXPECT_EQ(doc.load_archive_file(long_path, r), load_status::name_too_long);
    EXPECT_TRUE(doc.arc_present());
    // The two files are a.ss5 and copy.ss5. A save under a shortened name would have left a third.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 2);

    archive_document again;
    ASSERT_EQ(again.load_archive_file((dir_ / "copy.ss5").string(), r), load_status::loaded);
    again.archive_refresh();
    EXPECT_EQ(again.table().lines, before);

    // A bare name of the most the library takes: the file written is longer
    // than that, and the document names it whole.
    const std::string longest = (dir_ / std::string(255 - dir_.string().size() - 1, 'y')).string();
    // A directory of d characters, a separator and 255 - d - 1 letters make exactly 255. The
    // extension is added after the length check, so the file written has a path of 259 characters.
    ASSERT_EQ(longest.size(), 255u);
    EXPECT_EQ(doc.save_archive_file(longest, r), save_status::saved);
    EXPECT_EQ(r.name, longest + ".ss5");
    EXPECT_TRUE(fs::is_regular_file(r.name));
}

TEST_F(ArchiveDocument, ADownloadedSlotIsHeldUnsaved) {
    s5sim::gen_options o;
    o.memory_code = 1;
    o.serial = 77;
    const std::uint8_t slot = surel::test::image_slot(s5sim::render(s5sim::make_model(o)), 1, 1);
    archive_document doc;
    // Unlike a file load, this call also builds the model and views, so no separate refresh
    // follows. The document takes over the slot that it is given: the same number is held
    // afterwards, and the test does not free it.
    const refresh_result r = doc.image_received(slot);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(doc.slot(), slot);
    EXPECT_TRUE(doc.archive_loaded());
    EXPECT_FALSE(doc.archive_saved());
    EXPECT_TRUE(doc.arc_present());
    EXPECT_EQ(doc.serial(), 77);
}

TEST_F(ArchiveDocument, DamagedImagesGiveTheirMessages) {
    archive_document doc;
    file_result r;
    // A good archive is shown first, so that there are a model, a serial and table lines that the
    // damaged image must clear away.
    ASSERT_EQ(doc.load_archive_file(image_file("good.ss5"), r), load_status::loaded);
    doc.archive_refresh();

    // A damaged descriptor from a download: no model, and none of the old
    // image beside the new one that Save would write.
    s5sim::image_builder broken(1, true);
    broken.put_group(128, bytes{0, 0, 0, 1, 0, 0});
    broken.put(135, bytes{1, 2, 3});
    const std::uint8_t broken_slot = surel::test::image_slot(broken.blocks(), 1, 1);
    refresh_result result = doc.image_received(broken_slot);
    ASSERT_EQ(result.messages.size(), 2u);
    EXPECT_EQ(result.messages[1].text, text_id::msg_checksum_1);
    EXPECT_FALSE(doc.arc_present());
    EXPECT_EQ(doc.serial(), -1);
    EXPECT_TRUE(doc.table().lines.empty());
    // The new image is held although it could not be decoded. A slot and a model are therefore
    // separate states: code that needs the model must ask arc_present, not whether a slot is held.
    EXPECT_EQ(doc.slot(), broken_slot);
    EXPECT_EQ(doc.origin(), archive_origin::device);
    EXPECT_FALSE(doc.archive_saved());

    // No event ring (no service area): a note; the model and views are built with no events.
    s5sim::gen_options o;
    o.memory_code = 1;
    o.service_area = false;
    const std::string no_ring = (dir_ / "noring.ss5").string();
    ASSERT_TRUE(surel::test::save_image_file(s5sim::render(s5sim::make_model(o)), 1, 0, no_ring));
    ASSERT_EQ(doc.load_archive_file(no_ring, r), load_status::loaded);
    result = doc.archive_refresh();
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0].text, text_id::msg_no_event_ring);
    // The note flag marks a message that did not stop the model from being built, in contrast to
    // the damaged descriptor above, which leaves no model.
    EXPECT_TRUE(result.messages[0].note);
    EXPECT_TRUE(doc.arc_present());
    EXPECT_TRUE(doc.archive().events.empty());
    EXPECT_GT(doc.table().table.rows.size(), 0u);
}

TEST_F(ArchiveDocument, KindAndReportTypeAreCoupled) {
    archive_document doc;
    file_result r;
    ASSERT_EQ(doc.load_archive_file(image_file("a.ss5"), r), load_status::loaded);
    doc.archive_refresh();
    // Each row gives the report type in force, the archive kind then chosen and the type that must
    // result. Minutes go only with a free period, hours turn a month report into a day report, and
    // days turn a day report into a month report. A period report stays as it is.
    struct step {
        report_type type_before;
        archive_kind chosen;
        report_type type_after;
    } steps[] = {
        {report_type::day, archive_kind::minute, report_type::period},
        {report_type::month, archive_kind::minute, report_type::period},
        {report_type::month, archive_kind::hour, report_type::day},
        {report_type::day, archive_kind::day, report_type::month},
        {report_type::period, archive_kind::day, report_type::period},
        {report_type::day, archive_kind::hour, report_type::day},
    };
    for (const step& s : steps) {
        // The type is set first because it can move the archive kind too. In the third row,
        // setting month forces the day archive, and choosing hour then changes the type to day.
        // This order makes a row independent of what the previous one left.
        doc.set_report_type(s.type_before);
        doc.select_archive_kind(s.chosen);
        EXPECT_EQ(doc.type(), s.type_after);
        EXPECT_EQ(doc.kind(), s.chosen);
        // substr counts bytes, and in UTF-8 a Cyrillic letter takes two, so 8 bytes are the first
        // four letters. That is enough to tell the three headings apart without cutting a letter
        // in half.
        EXPECT_EQ(doc.table().lines.front().substr(0, 8), std::string(s.chosen == archive_kind::minute ? "Минутный"
                                                                       : s.chosen == archive_kind::hour ? "Часовой"
                                                                                                       : "Суточный")
                                                               .substr(0, 8));
    }
    // A month report forces the day archive; February 2008 has 29 days.
    period_controls c = doc.controls();
    c.month_year = 2008;
    c.month = 2;
    // The month must be in the controls before the type is chosen, because set_report_type builds
    // the period from them.
    doc.set_controls(c);
    // Starting from the minute archive makes the forced change to the day archive visible in the
    // check below.
    doc.select_archive_kind(archive_kind::minute);
    doc.set_report_type(report_type::month);
    EXPECT_EQ(doc.kind(), archive_kind::day);
    EXPECT_EQ(doc.period().start_instant(), *encode_date(2008, 2, 1));
    // Periods are kept in whole minutes, so the month ends at 23:59 of its last day, here the
    // 29th, and not at midnight of the next day.
    EXPECT_EQ(doc.period().end_instant(), *encode_date(2008, 2, 29) + *encode_time(23, 59, 0));
    // A day report forces the hour archive.
    c.day_year = 2008;
    c.day_month = 12;
    c.day = 14;
    doc.set_controls(c);
    doc.set_report_type(report_type::day);
    EXPECT_EQ(doc.kind(), archive_kind::hour);
    EXPECT_EQ(doc.table().table.rows.size(), 24u);
}

TEST_F(ArchiveDocument, ControlsAreAppliedOnlyOnApply) {
    archive_document doc;
    file_result r;
    ASSERT_EQ(doc.load_archive_file(image_file("a.ss5"), r), load_status::loaded);
    doc.archive_refresh();
    // The number is copied because the table is rebuilt twice below, and the last check compares
    // with the original count.
    const std::size_t all_rows = doc.table().table.rows.size();
    const auto& rows = doc.table().table.rows;
    ASSERT_GT(all_rows, 6u);
    period_controls c = doc.controls();
    c.free_start = rows[all_rows - 6].time; // the last six hours of the table
    c.free_end = rows[all_rows - 1].time;
    doc.set_controls(c);
    EXPECT_EQ(doc.table().table.rows.size(), all_rows);
    doc.apply_period();
    // Both ends belong to the period: rows all_rows - 6 to all_rows - 1 are six rows.
    EXPECT_EQ(doc.table().table.rows.size(), 6u);
    // A new load resets the choices to the archive's range.
    ASSERT_EQ(doc.load_archive_file(image_file("b.ss5", 99), r), load_status::loaded);
    doc.archive_refresh();
    EXPECT_EQ(doc.table().table.rows.size(), all_rows);
}

TEST_F(ArchiveDocument, AGraphZoomAppliesTheFreePeriodLikeApply) {
    const std::string file = image_file("a.ss5");
    archive_document doc;
    file_result r;
    ASSERT_EQ(doc.load_archive_file(file, r), load_status::loaded);
    doc.archive_refresh();
    // A copy and not a reference, since the original times and count are still needed after the
    // zoom has rebuilt the table.
    const std::vector<table_row> all = doc.table().table.rows;
    ASSERT_GT(all.size(), 30u);
    std::vector<document_change> changes;
    doc.add_observer([&](document_change c) { changes.push_back(c); });
    std::vector<bool> kept;
    std::size_t graph_rows = 0;
    doc.graph_hook = [&](const graph_hook_input& in) {
        kept.push_back(in.keep_vertical_range);
        graph_rows = in.rows.size();
    };

    // The zoom's window is not on whole minutes: the period takes its minutes.
    const double start = all[10].time + 20.0 / 86400, end = all[25].time + 20.0 / 86400;
    // Times are counted in days, so 20.0 / 86400 is twenty seconds. The controls keep the exact
    // values while the period drops the seconds, which leaves row 10 inside at the start. Rows 10
    // to 25 remain, 25 - 10 + 1 = 16.
    doc.set_free_period(start, end, true);
    EXPECT_EQ(doc.controls().free_start, start);
    EXPECT_EQ(doc.controls().free_end, end);
    // 1e-6 of a day is less than a tenth of a second, so the tolerance absorbs rounding but would
    // not hide the twenty seconds if they were kept.
    EXPECT_NEAR(doc.period().start_instant(), all[10].time, 1e-6);
    EXPECT_NEAR(doc.period().end_instant(), all[25].time, 1e-6);
    EXPECT_EQ(doc.table().table.rows.size(), 16u);
    EXPECT_EQ(graph_rows, 16u);
    // The period windows hear of the new controls before the views are rebuilt.
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(changes.front(), document_change::period_choices);
    EXPECT_NE(std::find(changes.begin(), changes.end(), document_change::views), changes.end());
    // One entry shows that the zoom called the hook just once, passing on the last argument of
    // set_free_period as the request to keep the vertical range.
    EXPECT_EQ(kept, std::vector<bool>{true});

    // The reports are those of the same period chosen and applied by hand.
    archive_document by_hand;
    ASSERT_EQ(by_hand.load_archive_file(file, r), load_status::loaded);
    by_hand.archive_refresh();
    period_controls c = by_hand.controls();
    c.free_start = start;
    c.free_end = end;
    by_hand.set_controls(c);
    by_hand.apply_period();
    EXPECT_EQ(doc.table().lines, by_hand.table().lines);
    EXPECT_EQ(doc.ns().lines, by_hand.ns().lines);

    // Undo-zoom: the whole archive again, the vertical range recomputed.
    const time_range range = doc.archive_range();
    doc.set_free_period(range.first, range.last, false);
    EXPECT_EQ(doc.table().table.rows.size(), all.size());
    EXPECT_EQ(kept, (std::vector<bool>{true, false}));
}

TEST_F(ArchiveDocument, TemplatesAndChoicesRebuildTheReports) {
    archive_document doc;
    file_result r;
    ASSERT_EQ(doc.load_archive_file(image_file("a.ss5"), r), load_status::loaded);
    doc.archive_refresh();

    std::ofstream(dir_ / "t.s5t") << "#template\n#begin\nSerial #serial #descript\n#table\nend\n";
    // In the report #serial and #descript are replaced by the serial number and the description,
    // and the output begins with the line after #begin.
    EXPECT_EQ(doc.load_template((dir_ / "t.s5t").string()).error, template_load_error::none);
    EXPECT_EQ(doc.template_path(), (dir_ / "t.s5t").string());
    // The change takes effect at once: the reports are rebuilt with the loaded template without a
    // call to apply_period.
    doc.set_description("boiler 2");
    EXPECT_EQ(doc.table().lines.front(), "Serial 4321 boiler 2");
    EXPECT_EQ(doc.table().lines.back(), "end");

    std::ofstream(dir_ / "bad.s5t") << "no template\n";
    EXPECT_EQ(doc.load_template((dir_ / "bad.s5t").string()).error, template_load_error::not_template);
    EXPECT_TRUE(doc.template_path().empty()); // the standard template again
    // Unreadable: the current template stays.
    doc.load_template((dir_ / "t.s5t").string());
    EXPECT_EQ(doc.load_template((dir_ / "missing.s5t").string()).error, template_load_error::cannot_open);
    EXPECT_EQ(doc.template_path(), (dir_ / "t.s5t").string());
    doc.use_standard_template();
    EXPECT_TRUE(doc.template_path().empty());

    doc.set_language(language::english);
    EXPECT_EQ(doc.table().lines.front(), "Hour архив стационарного расходомера \"Сурел-5\"");
    ns_options ns;
    ns.filter = 0;
    // The total is switched off too, so that it cannot add to the rows counted below.
    ns.with_total = false;
    doc.set_ns_choices(ns);
    // With every kind hidden the table is the headings and one empty row.
    EXPECT_EQ(doc.ns().table.grid.size(), 2u);
}

} // namespace
} // namespace tavlar
