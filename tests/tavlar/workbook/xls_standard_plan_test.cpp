// The standard workbook couples each sheet's kind to the report type as the
// main window couples a chosen kind: checked against the document choosing
// the same kinds one after the other, from the export input the viewer takes
// from the document, and the document left where the export ended.
#include "archive_document.h"
#include "archive_gen.h"
#include "image_slot.h"
#include "xls_export_job.h"
#include "xls_report.h"
#include "xls_test_files.h"

#include <gtest/gtest.h>

namespace tavlar {
namespace {

bool same_period(const report_period& a, const report_period& b) {
    return a.start_instant() == b.start_instant() && a.end_instant() == b.end_instant();
}

struct coupling_case {
    const char* name;
    report_type type;
    xls_archive_choice archives;
    report_type end_type;
    archive_kind end_kind;
};

TEST(XlsStandardPlan, EachSheetIsCoupledLikeTheMainWindowAndTheViewerEndsThere) {
    test::scratch_dir dir;
    s5sim::gen_options g;
    g.memory_code = 1;
    g.months = 3;
    g.days = 5;
    g.seed = 7;
    const std::string image = dir.file("a.ss5");
    ASSERT_TRUE(surel::test::save_image_file(s5sim::render(s5sim::make_model(g)), 1, 1, image));

    const coupling_case cases[] = {
        // The hour sheet of a month report covers the chosen day, the day sheet the month.
        {"month, hour and day", report_type::month, {false, true, true, false}, report_type::month, archive_kind::day},
        // The minute sheet switches to a free period; hour and day keep it.
        {"day, every kind", report_type::day, {true, true, true, true}, report_type::period, archive_kind::day},
        {"day, hour only", report_type::day, {false, true, false, false}, report_type::day, archive_kind::hour},
        {"period, day only", report_type::period, {false, false, true, false}, report_type::period, archive_kind::day},
    };
    for (const coupling_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two documents with the same choices: one exports, the other chooses the kinds by hand.
        archive_document exported, by_hand;
        for (archive_document* doc : {&exported, &by_hand}) {
            file_result r;
            ASSERT_EQ(doc->load_archive_file(image, r), load_status::loaded);
            doc->archive_refresh();
            period_controls pc = doc->controls();
            pc.month_year = 2008, pc.month = 2;
            pc.day_year = 2008, pc.day_month = 2, pc.day = 14;
            pc.free_start = *encode_date(2008, 1, 10);
            pc.free_end = *encode_date(2008, 2, 20);
            doc->set_controls(pc);
            doc->set_report_type(c.type); // applies the period of the type
        }
        std::optional<xls_export_input> input = export_input_of(exported);
        ASSERT_TRUE(input);
        input->options.archives = c.archives;
        input->options.request.tmpl = &input->tmpl;
        const std::vector<standard_sheet> plan = standard_sheet_plan(input->options);

        const std::pair<bool, archive_kind> kinds[] = {{c.archives.minute, archive_kind::minute},
                                                       {c.archives.hour, archive_kind::hour},
                                                       {c.archives.day, archive_kind::day}};
        std::size_t sheet = 0;
        for (const auto& [chosen, kind] : kinds) {
            if (!chosen) continue;
            by_hand.select_archive_kind(kind);
            ASSERT_LT(sheet, plan.size());
            EXPECT_EQ(plan[sheet].kind, kind);
            EXPECT_EQ(plan[sheet].type, by_hand.type()) << "sheet " << sheet;
            EXPECT_TRUE(same_period(plan[sheet].period, by_hand.period())) << "sheet " << sheet;
            ++sheet;
        }
        EXPECT_EQ(sheet, plan.size());

        auto writers = create_excel_writers();
        const xls_report_result r =
            write_standard_workbook(*writers, input->archive, dir.file("book.xls"), input->options);
        ASSERT_TRUE(r.last_kind && r.last_type);
        EXPECT_EQ(*r.last_type, c.end_type);
        EXPECT_EQ(*r.last_kind, c.end_kind);
        exported.select_kind_and_type(*r.last_kind, *r.last_type);
        EXPECT_EQ(exported.type(), by_hand.type());
        EXPECT_EQ(exported.kind(), by_hand.kind());
        EXPECT_TRUE(same_period(exported.period(), by_hand.period()));
        EXPECT_EQ(exported.table().lines, by_hand.table().lines);
    }
}

} // namespace
} // namespace tavlar
