// Reading the carrier's list against the simulated carrier, and the header
// and list lines of the carrier panel.
#include "acquire/acquisition_session.h"
#include "acquire/carrier_list.h"
#include "base/strings.h"

#include "meter_on_pty.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tavlar;

namespace {

// Runs one whole list job and returns a copy of what the session gathered, so the result outlives
// both session and simulator. The simulator is declared first and therefore destroyed last, after
// the session that talks to it.
carrier_list read_carrier(const std::vector<std::string>& sim_args) {
    std::vector<std::string> args{"--mode", "carrier"};
    args.insert(args.end(), sim_args.begin(), sim_args.end());
    surel::test::meter_on_pty carrier(args);
    acquire::acquisition_session session;
    acquire::link_target t;
    t.speed_index = 2; // 2400 bit/s
    session.set_target(t);
    EXPECT_TRUE(session.start_carrier_list());
    int last_percent = 0;
    acquire::job_report r = session.poll();
    while (r.phase == acquire::job_phase::running) {
        // The percentage may stand still between two polls but must not fall. Only values seen
        // while the job runs are compared.
        EXPECT_GE(r.percent, last_percent);
        last_percent = r.percent;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        r = session.poll();
    }
    // The complete flag and the job's success must agree in both directions; a failed job may
    // still leave a header and some entries behind.
    EXPECT_EQ(r.phase == acquire::job_phase::succeeded, session.carrier().complete);
    return session.carrier();
}

} // namespace

TEST(CarrierLines, HeaderAndEntriesInBothLanguages) {
    // The version is the upper half of the last byte: 0x21 shows as 2, and 0x10 below as 1.
    carrier_header h{4, 2071552, 0x21};
    // The time is a fraction of a day, here minute 547 of 1440. The month comes before the day in
    // the initializer, so 3, 5 prints as 5.03.
    carrier_item item{71, 1234, (9 * 60 + 7) / 1440.0, 3, 5, "архив стационара V3"};
    set_langid(lang_russian);
    EXPECT_EQ(carrier_header_line(h), "Версия: 2; Файлов: 4; Свободно: 2071552 байт");
    EXPECT_EQ(carrier_item_line(item), "Прибор: 1234; Дата: 5.03, 9:07; Тип: архив стационара V3");
    set_langid(lang_english);
    item.type_name = "stationary archive V3";
    EXPECT_EQ(carrier_header_line({0, 0, 0x10}), "Version: 1; Files: 0; Free: 0 bytes");
    EXPECT_EQ(carrier_item_line(item), "Device: 1234; Date: 5.03, 9:07; Type: stationary archive V3");
    // The last minute of the day is 1439 / 1440, where careless rounding would give 23:58 or
    // 24:00.
    item.time_of_day = (23 * 60 + 59) / 1440.0;
    item.day = 31;
    item.month = 12;
    EXPECT_EQ(carrier_item_line(item), "Device: 1234; Date: 31.12, 23:59; Type: stationary archive V3");
    item.time_of_day = -1.0; // the carrier stored a time out of range
    EXPECT_EQ(carrier_item_line(item), "Device: 1234; Date: 31.12, --:--; Type: stationary archive V3");
    // The language is global state, and the list test below expects Russian text without setting
    // it.
    set_langid(lang_russian);
}

// Entries keep the carrier's order, and types other than 71 are listed too, each with its own type
// name.
TEST(CarrierListJob, ReadsHeaderAndEveryEntry) {
    const carrier_list list = read_carrier({"--carrier-types", "71,55,24,71"});
    ASSERT_TRUE(list.header);
    EXPECT_TRUE(list.complete);
    EXPECT_EQ(list.header->count, 4);
    EXPECT_EQ(list.header->version(), 2);
    ASSERT_EQ(list.items.size(), 4u);
    EXPECT_EQ(list.items[0].type, 71);
    EXPECT_EQ(list.items[1].type, 55);
    EXPECT_EQ(list.items[2].type, 24);
    EXPECT_EQ(list.items[1].device, 20111u);
    EXPECT_EQ(carrier_item_line(list.items[1]), "Прибор: 20111; Дата: 11.11, 10:15; Тип: архив стационара V2.1");
}

// An empty carrier is a success with a header that counts 0, whereas a silent one yields no header
// at all. The header's count can exceed the number of entries kept: after a failure at entry 3,
// counted from 0, it still says 10.
TEST(CarrierListJob, EmptyCarrierAndFailures) {
    const carrier_list empty = read_carrier({"--carrier-types", ""});
    ASSERT_TRUE(empty.header);
    EXPECT_TRUE(empty.complete);
    EXPECT_EQ(empty.header->count, 0);
    EXPECT_TRUE(empty.items.empty());

    // A failure at entry 3 of 10 keeps the three entries before it.
    const carrier_list broken = read_carrier({"--carrier-types", "71,71,71,71,71,71,71,71,71,71", "--carrier-bad-entry", "3"});
    ASSERT_TRUE(broken.header);
    EXPECT_EQ(broken.header->count, 10);
    EXPECT_FALSE(broken.complete);
    EXPECT_EQ(broken.items.size(), 3u);

    const carrier_list silent = read_carrier({"--silent"});
    EXPECT_FALSE(silent.header);
    EXPECT_FALSE(silent.complete);
}
