/*
 * Checks how the lines of a report template become the header, footer and table options of a
 * report. A template has settings after #template, header text after #begin and footer text after
 * #table; prepare fills in its variables from a context of period, serial number, totals and
 * language. The tests change that shared context, prepare a small template and compare the
 * resulting lines. The same template gives different text in table mode and in abnormal mode.
 */
#include "report_template.h"
#include "text_codec.h"

#include <gtest/gtest.h>

namespace tavlar {
namespace {

using lines = std::vector<std::string>;

class ReportTemplate : public ::testing::Test {
protected:
    ReportTemplate() {
        ctx.texts = &ru;
        ctx.kind = archive_kind::hour;
        ctx.serial = 1000;
        ctx.period = month_period(2008, 3);
        ctx.description = "Котельная";
        // First value and time, then last value and time, with times in days: 150.5 units over 2
        // days, so the average is 150.5 / 48 = 3.14 an hour.
        ctx.totals = {100.0f, 0.0, 250.5f, 2.0};
    }
    prepared_template prepare(const lines& l, template_mode mode = template_mode::table) const {
        return report_template(l).prepare(mode, ctx);
    }
    // Expands one header line in the given mode.
    lines expand(const std::string& line, template_mode mode = template_mode::table) const {
        // Everything between #begin and #table lands in the header, so the result is the expansion
        // of this line alone. It can hold several lines when a variable expands to a block.
        lines out = prepare({"#template", "#begin", line, "#table"}, mode).header;
        if (mode == template_mode::abnormal) out.pop_back(); // the line after the filter lines
        return out;
    }
    builtin_texts ru{language::russian};
    builtin_texts en{language::english};
    template_context ctx;
};

TEST_F(ReportTemplate, StandardTemplateInTableMode) {
    // Without arguments the standard template is used. It prints the day of the period without a
    // leading zero, unlike the table's rows.
    const prepared_template p = report_template().prepare(template_mode::table, ctx);
    EXPECT_EQ(p.header, (lines{"Часовой архив стационарного расходомера \"Сурел-5\"",
                               "Серийный номер прибора: 1000", "Описание прибора: Котельная", "",
                               "Начало отчетного периода: 1.03.2008, 0:00",
                               "Окончание отчетного периода: 31.03.2008, 23:59", ""}));
    EXPECT_EQ(p.footer, (lines{"Общий расход за отчетный период: 150.50 м3", "",
                               "Записи в графе \"Примечания\" означают:",
                               "   \"нет данных\" - прибор был выключен в течение всего часа",
                               "   \"0\" - прибор был включен не весь час",
                               "   \"1\" - датчики были подключены не весь час",
                               "Подробная информация об этих событиях содержится в архиве "
                               "нештатных ситуаций"}));
    EXPECT_TRUE(p.table_found);
    EXPECT_EQ(p.options.v_mode, v_column_mode::abs);
    EXPECT_FALSE(p.options.q_column);
    EXPECT_EQ(p.options.histogram_width, 50);
    // Eighteen variables are built in; settings of the template add theirs after these.
    ASSERT_EQ(p.variables.size(), 18u);
    EXPECT_EQ(p.variables[0].name, "template");
    EXPECT_EQ(p.variables[17].name, "descript");
}

TEST_F(ReportTemplate, StandardTemplateStaysRussianWhileValuesFollowTheLanguage) {
    ctx.texts = &en;
    ctx.kind = archive_kind::day;
    // A serial number of 0 is printed as unknown.
    ctx.serial = 0;
    ctx.mass_units = true;
    const prepared_template p = report_template().prepare(template_mode::table, ctx);
    EXPECT_EQ(p.header[0], "Daily архив стационарного расходомера \"Сурел-5\"");
    EXPECT_EQ(p.header[1], "Серийный номер прибора: unknown");
    EXPECT_EQ(p.footer[0], "Total consumtion on reporting period: 150.50 tons");
    EXPECT_EQ(p.footer[3], "   \"no data\" - device was switched off during the day");
}

TEST_F(ReportTemplate, ExpandsSubstitutionsAndBlocks) {
    // A name ends at the first character that cannot belong to it, such as a comma, and an unknown
    // or empty name expands to nothing. The #vtotal cases show that such a variable takes over the
    // whole line when it ends it, dropping the serial before it, but gives nothing when text
    // follows. In abnormal mode the totals are empty.
    struct {
        const char* line;
        lines table;
        lines abnormal;
    } cases[] = {
        {"#serial#vtotal", {"Общий расход за отчетный период: 150.50 м3"}, {""}},
        {"##serial", {"1000"}, {"1000"}},
        {"# serial", {" serial"}, {" serial"}},
        {"#serial, #arctip!", {"1000, часовой!"}, {"1000, нештатные ситуации: !"}},
        {"a#nosuchname b", {"a b"}, {"a b"}},
        {"#vtotal x", {" x"}, {" x"}},
        {"#qaverage", {"Средний расход за отчетный период: 3.14 м3/час"}, {""}},
        {"#", {""}, {""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expand(c.line), c.table) << c.line;
        EXPECT_EQ(expand(c.line, template_mode::abnormal), c.abnormal) << c.line;
    }
    // These expand to several lines. The shorter block ends with the note for "1", whose wording
    // follows the archive kind.
    EXPECT_EQ(expand("#prim2").size(), 4u);
    EXPECT_EQ(expand("#prim").size(), 5u);
    ctx.kind = archive_kind::minute;
    EXPECT_EQ(expand("#prim2")[3], "   \"1\" - датчики были подключены не всю минуту");
}

TEST_F(ReportTemplate, TotalsWithoutDataAreZero) {
    // The value -1 marks a missing reading. Both totals being -1 must give a bare 0, without
    // decimals or a unit.
    ctx.totals = {-1.0f, 0.0, -1.0f, 0.0};
    EXPECT_EQ(expand("#vtotal"), lines{"Общий расход за отчетный период: 0"});
    // With equal times the average would divide by zero, so it is given as 0, while the total, 6 -
    // 5, is still valid.
    ctx.totals = {5.0f, 1.0, 6.0f, 1.0}; // no time between first and last value
    EXPECT_EQ(expand("#qaverage"), lines{"Средний расход за отчетный период: 0"});
    EXPECT_EQ(expand("#vtotal"), lines{"Общий расход за отчетный период: 1.00 м3"});
}

TEST_F(ReportTemplate, SettingsLinesSetTableOptions) {
    // Values are compared exactly, including case and blanks, and an unknown column mode means no
    // column. The width is read from the leading digits and kept modulo 256: 256 becomes 0, 300
    // becomes 44, 7x becomes 7, and a word gives 0.
    struct {
        lines settings;
        v_column_mode v;
        bool q;
        int width;
    } cases[] = {
        {{}, v_column_mode::abs, false, 50},
        {{"#table_v=delta", "#table_q=yes", "#table_extended=0"}, v_column_mode::delta, true, 0},
        {{"#table_v=delta "}, v_column_mode::none, false, 50}, // trailing blank
        {{"#table_v=no", "#table_extended=256"}, v_column_mode::none, false, 0},
        {{"#table_extended=300"}, v_column_mode::abs, false, 44},
        {{"#table_extended=wide"}, v_column_mode::abs, false, 0},
        {{"#table_extended=7x"}, v_column_mode::abs, false, 7},
        {{"#table_q=Yes"}, v_column_mode::abs, false, 50},
        {{"# table_q=yes", "#table_q =yes"}, v_column_mode::abs, false, 50}, // not settings
    };
    for (const auto& c : cases) {
        lines l{"#template"};
        l.insert(l.end(), c.settings.begin(), c.settings.end());
        l.push_back("#begin");
        // An empty settings list shows the defaults that the other cases change.
        const table_options o = prepare(l).options;
        EXPECT_EQ(o.v_mode, c.v) << ::testing::PrintToString(c.settings);
        EXPECT_EQ(o.q_column, c.q) << ::testing::PrintToString(c.settings);
        EXPECT_EQ(o.histogram_width, c.width) << ::testing::PrintToString(c.settings);
    }
}

TEST_F(ReportTemplate, UserVariablesAndReadOnlyBuiltIns) {
    const std::string long_name(100, 'x');
    const std::string name99(99, 'y');
    // The built-in serial cannot be overwritten, so 1000 stays. A repeated user variable keeps its
    // last value, trailing blank included, and 99 characters is the longest name accepted.
    const prepared_template p = prepare({"#template", "#where=Цех 5 ", "#serial=7", "#" + long_name + "=a",
                                         "#" + name99 + "=b", "#where=Цех 6 ", "#begin",
                                         "#where|#serial|#" + long_name + "|#" + name99, "#table"});
    EXPECT_EQ(p.header, lines{"Цех 6 |1000||b"}); // a 100-character name is no setting
    // The 18 built-in variables plus where and the 99-character name; the repeated setting adds no
    // second entry.
    EXPECT_EQ(p.variables.size(), 20u);
    EXPECT_TRUE(p.variables.back().settable);
}

TEST_F(ReportTemplate, SectionsWithoutMarkers) {
    const prepared_template bare = prepare({"#template", "#begin"});
    EXPECT_TRUE(bare.header.empty());
    EXPECT_TRUE(bare.footer.empty());
    EXPECT_FALSE(bare.table_found);

    // Without #begin there is neither header nor footer, even after #table, but the settings are
    // still read.
    const prepared_template no_begin = prepare({"#template", "#table_q=yes", "text", "#table", "x"});
    EXPECT_TRUE(no_begin.header.empty());
    EXPECT_TRUE(no_begin.footer.empty());
    EXPECT_TRUE(no_begin.options.q_column);

    // Without #table all text after #begin is header.
    const prepared_template no_table = prepare({"#template", "#begin", "a", "b"});
    EXPECT_EQ(no_table.header, (lines{"a", "b"}));
    EXPECT_TRUE(no_table.footer.empty());
}

TEST_F(ReportTemplate, AbnormalModeListsHiddenEventKinds) {
    const lines l{"#template", "#begin", "#Arctip", "#table", "end"};
    // The context's default filter hides nothing, so an empty line follows the title directly.
    prepared_template p = prepare(l, template_mode::abnormal);
    EXPECT_EQ(p.header, (lines{"Нештатные ситуации: ", ""}));
    EXPECT_EQ(p.footer, lines{"end"});

    // A cleared bit hides its kind and adds a line that says so; here bits 1 and 3 are cleared.
    ctx.event_filter = 0b10101; // power on and sensors connection hidden
    ctx.texts = &en;
    p = prepare(l, template_mode::abnormal);
    EXPECT_EQ(p.header, (lines{"Abnormal situations: ", "power on: not shown",
                               "sensors connection: not shown", ""}));
    ctx.event_filter = 0;
    ctx.texts = &ru;
    p = prepare(l, template_mode::abnormal);
    // The title, one line for each of the five kinds and the closing empty line. They run from
    // power off to time setup, in bit order.
    ASSERT_EQ(p.header.size(), 7u);
    EXPECT_EQ(p.header[1], "отключение питания: не показано");
    EXPECT_EQ(p.header[5], "установка времени: не показано");
}

TEST_F(ReportTemplate, ExpandedLinesAreCutAt255Characters) {
    std::string value;
    // Each letter takes two bytes, and the doubled value has 400 characters. A cut at 255 bytes
    // would split a letter, so the length and validity checks below tell a cut by characters from
    // one by bytes.
    for (int i = 0; i < 200; ++i) value += "ж";
    const prepared_template p = prepare({"#template", "#v=" + value, "#begin", "#v#v"});
    ASSERT_EQ(p.header.size(), 1u);
    EXPECT_EQ(utf8_length(p.header[0]), 255u);
    EXPECT_TRUE(is_valid_utf8(p.header[0]));
}

} // namespace
} // namespace tavlar
