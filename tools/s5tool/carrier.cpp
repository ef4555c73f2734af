// s5tool carrier: the archive carrier's list of stored archives, and its clear.
#include "link_options.h"
#include "lib_text.h"
#include "subcommand.h"
#include "surelcom.h"

#include <cmath>
#include <cstdio>

namespace s5tool {
namespace {

// "Version: 2; Files: 4; Free: 2040576 bytes", as the viewer heads its list.
void print_header(const link_options& o, uint8_t header0, uint8_t count, int32_t free_bytes) {
    std::printf("%s%u; %s%u; %s%d%s\n", o.text("Версия: ", "Version: "), header0 >> 4,
                o.text("Файлов: ", "Files: "), count, o.text("Свободно: ", "Free: "), free_bytes,
                o.text(" байт", " bytes"));
}

// "0: Device: 1234; Date: 5.03, 9:07; Type: ...", as the viewer lists an
// entry, numbered as download --carrier-entry counts them.
void print_entry(const link_options& o, const carrier_entry& e, unsigned number) {
    const double time_of_day = e.time_of_day;
    std::printf("%u: %s%u; %s%u.%02u, ", number, o.text("Прибор: ", "Device: "), unsigned(e.device_number),
                o.text("Дата: ", "Date: "), unsigned(e.day), unsigned(e.month));
    if (time_of_day < 0) {
        std::printf("--:--");
    } else {
        const long minutes = std::lround(time_of_day * 1440);
        std::printf("%ld:%02ld", minutes / 60, minutes % 60);
    }
    std::printf("; %s%s\n", o.text("Тип: ", "Type: "), text_of(e.type_name).c_str());
}

int fail(const link_options& o) {
    std::fprintf(stderr, "s5tool carrier: %s (link status %u)\n", o.text("Ошибка связи", "Error of connection"),
                 s5_svaz_state());
    return 1;
}

int list(const link_options& o) {
    uint8_t count = 0, header0 = 0, ok = 0;
    int32_t free_bytes = 0;
    s5_syom_gethead2(&count, &free_bytes, &header0, &ok);
    if (!ok)
        return fail(o);
    print_header(o, header0, count, free_bytes);
    for (uint8_t i = 0; i < count; ++i) {
        carrier_entry e{};
        s5_syom_getdirentry(i, &e, &ok);
        if (!ok)
            return fail(o);
        print_entry(o, e, i);
    }
    return 0;
}

int clear(const link_options& o, bool confirmed) {
    if (!confirmed)
        throw usage_error("carrier clear erases every archive on the carrier; add --yes to confirm");
    uint8_t ok = 0;
    s5_syom_format(&ok);
    if (!ok)
        return fail(o);
    std::printf("%s\n", o.text("Очистка выполнена успешно", "Erasing successfully finished"));
    return 0;
}

int run_carrier(const std::vector<std::string>& in) {
    std::vector<std::string> args = in;
    const link_options o = link_options::take(args);
    const bool confirmed = take_flag(args, "yes");
    if (args.size() != 1 || (args[0] != "list" && args[0] != "clear"))
        throw usage_error("carrier takes list or clear");
    o.apply();
    return args[0] == "list" ? list(o) : clear(o, confirmed);
}

const subcommand_registrar carrier_command({
    "carrier",
    "list the archives stored on an archive carrier, or clear it",
    std::string("carrier list|clear [--yes] [line options]\n"
                "  list    the carrier's header line and one line per stored archive, numbered\n"
                "          as download --carrier-entry counts them (from 0)\n"
                "  clear   erase every archive on the carrier (needs --yes)\n") +
        kLinkOptionsUsage +
        "Exit status 0 when the carrier answered every command.",
    run_carrier,
});

} // namespace
} // namespace s5tool
