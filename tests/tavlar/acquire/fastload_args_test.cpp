/*
 * Checks the steps that prepare an unattended download: the comma-separated argument string
 * becomes settings, a bit rate becomes a speed index, and the local clock gives the archive's file
 * name. The argument cases share a fixture that makes a real temporary folder, because parsing
 * succeeds only when the folder field names an existing folder. The speed and file name cases work
 * on fixed values and touch no disk.
 */
#include "acquire/fastload_args.h"
#include "acquire/fastload_run.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavlar;

namespace {

class AutoloadArgs : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/autoload_argsXXXXXX";
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable array; dir_
        // takes its own copy of the path before that array goes out of scope.
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // An accepted head holds seven fields and a closing comma, which makes the folder the eighth;
    // the tail either extends the path or adds text behind it.
    std::string args(const std::string& head, const std::string& tail = "") const {
        return head + dir_.string() + tail;
    }
    std::filesystem::path dir_;
};

TEST_F(AutoloadArgs, AcceptedArgumentsFillTheSettings) {
    struct row {
        std::string head, tail;
        int port;
        uint8_t speed;
        int address, attempts;
    };
    // The port counts from 1 in the text and from 0 in the settings, so "6" gives 5. An address
    // field of "-" or "x" gives -1, the direct download.
    const row rows[] = {
        {"2,9600,-,x,x,x,3,", "", 1, 4, -1, 3},                  // direct, COM2
        {"1,57600,7,a,b,c,5,", "", 0, 7, 7, 5},                  // network address 7
        {"6,38400,0,,,,99,", "", 5, 7, 0, 99},                   // 38400 selects 57600; empty unused fields
        {"1,0,x,x,x,x,0,", "", 0, 0, -1, 0},                     // 0 bit/s is 600; 0 attempts
        {"1,601,99,x,x,x,abc,", "", 0, 1, 99, 1},                // attempts not a number: one
        {"1,19200,x,x,x,x,150,", "", 0, 5, -1, 1},               // attempts 100 and more: one
        {"1,19201,x,x,x,x,-3,", "", 0, 7, -1, 1},                // negative attempts: one
        {"1,4801,x,x,x,x,2,", ",extra,fields", 0, 4, -1, 2},     // text after the folder is ignored
        {"1,1200,+5,x,x,x,2,", "", 0, 1, 5, 2},
    };
    for (const row& r : rows) {
        const std::string a = args(r.head, r.tail);
        const auto s = parse_autoload_args(a);
        ASSERT_TRUE(s) << a;
        EXPECT_EQ(s->port, r.port) << a;
        EXPECT_EQ(s->speed, r.speed) << a;
        EXPECT_EQ(s->address, r.address) << a;
        EXPECT_EQ(s->attempts, r.attempts) << a;
        EXPECT_EQ(s->folder, dir_.string()) << a;
        EXPECT_TRUE(autoload_args_accepted(a));
    }
    EXPECT_EQ(parse_autoload_args(args("1,9600,x,x,x,x,0,"))->attempts_to_make(), 1);
}

TEST_F(AutoloadArgs, RejectedArguments) {
    const std::string rejected[] = {
        args("7,9600,-,x,x,x,3,"),       // port 7
        args("0,9600,-,x,x,x,3,"),       // port 0
        args("a,9600,-,x,x,x,3,"),       // port not a number
        args("1,-1,-,x,x,x,3,"),         // negative speed
        args("1,fast,-,x,x,x,3,"),       // speed not a number
        args("1,9600,100,x,x,x,3,"),     // address 100
        args("1,9600,-1,x,x,x,3,"),      // address -1 is an integer outside 0..99
        args("1,9600,-,x,x,3,"),         // seven fields
        "1,9600,-,x,x,x,3,",             // empty folder
        args("1,9600,-,x,x,x,3,", "/missing"),
        "",
    };
    for (const std::string& a : rejected)
        EXPECT_FALSE(parse_autoload_args(a)) << a;
    // A file is not a folder.
    const std::string file = (dir_ / "f.ss5").string();
    // Creating the file first makes the path exist, so the refusal can come only from its not
    // being a folder.
    FILE* f = fopen(file.c_str(), "w");
    fclose(f);
    EXPECT_FALSE(parse_autoload_args("1,9600,-,x,x,x,3," + file));
}

TEST(AutoloadArgsSpeed, RangesOfBitRates) {
    // Each limit belongs to the lower index: 9600 gives 4 and 9601 already gives 5. Above 19200
    // the index goes from 5 straight to 7.
    const std::pair<int64_t, uint8_t> rows[] = {{0, 0},    {600, 0},   {601, 1},   {1200, 1},  {2400, 2}, {4800, 3},
                                                {9600, 4}, {9601, 5},  {19200, 5}, {19201, 7}, {38400, 7}, {115200, 7}};
    for (auto [rate, index] : rows)
        EXPECT_EQ(autoload_speed_index(rate), index) << rate;
}

TEST(AutoloadFileName, DateAndHourOfTheLocalClock) {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    // tm_mon counts from 0, so 2 is written as 03. The hour has no leading zero and the minutes
    // are left out, so two runs within one hour get the same name.
    EXPECT_EQ(autoload_file_name("/srv/arc", t), "/srv/arc/05_03_24__14.ss5");
    EXPECT_EQ(autoload_file_name("/srv/arc/", t), "/srv/arc/05_03_24__14.ss5");
    t.tm_hour = 9;
    EXPECT_EQ(autoload_file_name("/srv/arc", t), "/srv/arc/05_03_24__9.ss5");
    t.tm_hour = 0;
    t.tm_year = 2100 - 1900;
    t.tm_mday = 31;
    t.tm_mon = 11;
    EXPECT_EQ(autoload_file_name("arc", t), "arc/31_12_00__0.ss5");
    t.tm_hour = 23;
    EXPECT_EQ(autoload_file_name("/", t), "/31_12_00__23.ss5");
}

} // namespace
