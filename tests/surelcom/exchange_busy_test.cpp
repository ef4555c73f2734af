// One exchange at a time, seen through the public interface alone: while one
// exchange holds the line, every other exchange start is refused with its busy
// answer and the running exchange goes on untouched.
#include "meter_on_pty.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace surel::test;

namespace {

std::array<uint8_t, 256> length_prefixed(const std::string& text) {
    std::array<uint8_t, 256> out{};
    out[0] = uint8_t(text.size());
    std::copy(text.begin(), text.end(), out.begin() + 1);
    return out;
}

// A carrier directory read as a viewer does it: the header, then every entry.
struct directory_read {
    uint8_t header_ok = 0;
    uint8_t count = 0;
    std::vector<carrier_entry> entries;

    void run() {
        int32_t free_bytes = 0;
        s5_syom_gethead(&count, &free_bytes, &header_ok);
        for (uint8_t i = 0; header_ok && i < count; ++i) {
            carrier_entry e{};
            uint8_t ok = 0;
            s5_syom_getdirentry(i, &e, &ok);
            if (!ok)
                return;
            entries.push_back(e);
        }
    }
};

} // namespace

TEST(ExchangeBusy, DownloadStartedDuringADirectoryReadIsRefused) {
    // Paced at 2400 bit/s a directory entry takes about 0.3 s of line time.
    meter_on_pty carrier({"--mode", "carrier", "--carrier-types", "71,55,24,71", "--pace"}, 12);
    directory_read directory;
    int32_t download_code = -1;
    uint8_t download_slot = 77;
    std::thread reader([&] { directory.run(); });
    std::thread downloader([&] {
        // Well inside the directory read: once it has begun, plus a part of an entry's line time.
        wait_until([] { return s5_svaz_state() != S5_LINK_IDLE; }, 10000);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        download_code = s5_download_arc(S5_DEVICE_METER, &download_slot);
    });
    downloader.join();
    reader.join();

    EXPECT_EQ(download_code, S5_START_BUSY);
    EXPECT_EQ(download_slot, 77) << "a refused start hands out no slot";
    EXPECT_EQ(directory.header_ok, 1);
    ASSERT_EQ(directory.count, 4);
    ASSERT_EQ(directory.entries.size(), 4u);
    for (uint8_t i = 0; i < 4; ++i)
        EXPECT_EQ(directory.entries[i].index, i);
    EXPECT_EQ(s5_comwork_finished(), 1);
    EXPECT_EQ(s5_comwork_ok(), 1);
    EXPECT_EQ(s5_svaz_state(), S5_LINK_DONE);

    // The line is free again for the next exchange.
    uint8_t count = 0, ok = 0;
    int32_t free_bytes = 0;
    s5_syom_gethead(&count, &free_bytes, &ok);
    EXPECT_EQ(ok, 1);
}

TEST(ExchangeBusy, EveryStartIsRefusedWhileADownloadRunsAndTheDownloadCompletes) {
    // Paced at 115200 bit/s the download holds the line for a few seconds.
    meter_on_pty meter({"--pace"}, 1);
    uint8_t slot = 200;
    ASSERT_EQ(s5_download_arc(S5_DEVICE_METER, &slot), S5_START_OK);
    ASSERT_TRUE(wait_until([] { return s5_svaz_state() == S5_LINK_DOWNLOADING; }, 5000));

    const auto command = length_prefixed("AT");
    const std::array<uint8_t, 8> request{1, 3, 0, 0, 0, 1, 0x84, 0x0a};
    struct refusal {
        const char* name;
        std::function<bool()> refused; // true when the export gave its busy answer
    };
    const std::vector<refusal> starts{
        {"s5_download_arc", [] { uint8_t s = 99; return s5_download_arc(S5_DEVICE_METER, &s) == S5_START_BUSY && s == 99; }},
        {"s5_download_curvals", [] { uint8_t s = 99; return s5_download_curvals(S5_DEVICE_METER, &s) == S5_START_BUSY && s == 99; }},
        {"s5_exchange_netkadr", [&] {
             uint8_t s = 99;
             return s5_exchange_netkadr(S5_DEVICE_METER, &s, request.data(), 8, 6) == S5_START_BUSY && s == 99;
         }},
        {"s5_modbus_exchange", [&] {
             uint8_t s = 99, length = 7;
             return s5_modbus_exchange(S5_DEVICE_METER, &s, request.data(), 8, 8, &length, 1) == S5_START_BUSY &&
                    s == 99;
         }},
        {"s5_load_arc", [] {
             const auto name = length_prefixed("/nonexistent/a.ss5");
             uint8_t s = 99, ok = 7;
             return s5_load_arc(name.data(), nullptr, 0, &ok, S5_DEVICE_METER, &s) == S5_START_BUSY && s == 99;
         }},
        {"s5_syom_gethead", [] {
             uint8_t count = 9, ok = 7;
             int32_t free_bytes = 9;
             s5_syom_gethead(&count, &free_bytes, &ok);
             return ok == 0;
         }},
        {"s5_syom_getdirentry", [] {
             carrier_entry e{};
             uint8_t ok = 7;
             s5_syom_getdirentry(0, &e, &ok);
             return ok == 0;
         }},
        {"s5_syom_format", [] { uint8_t ok = 7; s5_syom_format(&ok); return ok == 0; }},
        {"s5_get_type", [] { uint8_t ok = 7; return s5_get_type(&ok) == 255 && ok == 0; }},
        {"s5_modem_send_atcommand", [&] {
             std::array<uint8_t, 201> answer{};
             uint8_t ok = 7;
             s5_modem_send_atcommand(command.data(), answer.data(), 201, &ok);
             return ok == 0;
         }},
        {"s5commut_commutate", [] { s5commut_setcommutation(length_prefixed("1").data()); return s5commut_commutate() == 0; }},
        // These have no answer: the download finishing intact shows they did nothing.
        {"s5commut_scan", [] { s5commut_scan(0); return true; }},
        {"s5_modem_openport", [] { s5_modem_openport(); return true; }},
        {"s5_modem_closeport", [] { s5_modem_closeport(); return true; }},
        {"s5_com_open", [] { s5_com_open(); return true; }},
        {"s5_com_close", [] { s5_com_close(); return true; }},
    };
    for (const refusal& r : starts) {
        EXPECT_TRUE(r.refused()) << r.name;
        EXPECT_EQ(s5_comwork_finished(), 0) << r.name << " changed the running exchange's status";
    }

    ASSERT_TRUE(wait_finished(60000));
    EXPECT_EQ(s5_comwork_ok(), 1);
    EXPECT_EQ(s5_svaz_state(), S5_LINK_DONE);
    int32_t blocks = 0;
    EXPECT_EQ(s5_image_bytes(slot, nullptr, 0, &blocks, nullptr, nullptr), 1024 * S5_BLOCK_SIZE);
    EXPECT_EQ(blocks, 1024);
    s5_free_data(slot);
}
