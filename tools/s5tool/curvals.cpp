// s5tool curvals: the meter's current values and serial number.
#include "link_options.h"
#include "subcommand.h"
#include "surelcom.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace s5tool {
namespace {

int run_curvals(const std::vector<std::string>& in) {
    std::vector<std::string> args = in;
    const link_options o = link_options::take(args);
    if (!args.empty())
        throw usage_error("unexpected argument \"" + args.front() + "\"");
    o.apply();
    uint8_t slot = 200;
    if (const int32_t code = s5_download_curvals(S5_DEVICE_METER, &slot); code != 0) {
        std::fprintf(stderr, "s5tool curvals: could not start (code %d)\n", code);
        return 1;
    }
    while (!s5_comwork_finished())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int status = 1;
    current_values v{};
    uint8_t valid = 0;
    int32_t serial = -1;
    uint8_t serial_valid = 0;
    if (!s5_comwork_ok()) {
        std::fprintf(stderr, "s5tool curvals: %s (link status %u)\n",
                     o.text("Ошибка связи", "Error of connection"), s5_svaz_state());
    } else if (s5statd3_getcurvals(slot, &v, &valid) && !valid) {
        std::fprintf(stderr, "s5tool curvals: %s\n",
                     o.text("Ошибка контрольной суммы", "Error of checksum"));
    } else {
        s5statd3_getserial(slot, &serial, &serial_valid);
        std::printf("status: %u\ncounter 1: %u\ncounter 2: %u\ncounter 3: %u\nscale: %u\n"
                    "tenths value: %.1f\nmedium: %u\n",
                    v.status, unsigned(v.counter1), unsigned(v.counter2), unsigned(v.counter3), v.scale,
                    double(v.tenths), v.medium);
        if (!serial_valid)
            std::printf("serial number: %s\n", o.text("ошибка контрольной суммы", "checksum error"));
        else if (serial < 0)
            std::printf("serial number: %s\n", o.text("не передан", "not sent"));
        else
            std::printf("serial number: %d\n", serial);
        status = 0;
    }
    s5_free_data(slot);
    return status;
}

const subcommand_registrar curvals_command({
    "curvals",
    "read the current values and the serial number of a meter",
    std::string("curvals [line options]\n") + kLinkOptionsUsage +
        "Exit status 0 when an intact message arrived.",
    run_curvals,
});

} // namespace
} // namespace s5tool
