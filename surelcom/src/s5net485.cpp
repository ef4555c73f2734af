/*
 * Saves and loads the RS-485 device list as name lines in a list store. The address is not stored
 * on its own: loading derives it from the name, so a name without a leading address comes back
 * with -1. Both exports take the index of the last entry, not a count.
 */
#include "s5net485.h"
#include "export_guard.h"

#include "lstring_store.h"
#include "messages.h"
#include "surelcom.h"

namespace surel {
namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
} // namespace

int32_t net485_address(std::string_view name) {
    // Two digits are tried before a digit and colon, so "12:a" gives 12, "7:a" gives 7 and "7a"
    // gives -1.
    if (name.size() >= 2 && is_digit(name[0]) && is_digit(name[1]))
        return 10 * (name[0] - '0') + (name[1] - '0');
    if (name.size() >= 2 && is_digit(name[0]) && name[1] == ':')
        return name[0] - '0';
    return -1;
}

std::string net485_name_key(int32_t index) { return "prib485s5_" + std::to_string(index) + "_name"; }

} // namespace surel

using namespace surel;

extern "C" SUREL_API void s5net485_savelist(const net485_entry* entries, int32_t last_index) {
    surel::guarded_void("s5net485_savelist", [&] {
        if (!entries && last_index >= 0)
            return;
        with_list_store(list_store::net485, true, [&](tlstring& list) {
            // Old lines up to last_index go first, so an entry with a negative address ends up
            // with no line.
            for (int32_t i = 0; i <= last_index; ++i)
                list.remove_all(net485_name_key(i));
            for (int32_t i = 0; i <= last_index; ++i)
                if (entries[i].address >= 0)
                    list.add(net485_name_key(i), get_length_prefixed(entries[i].name));
        });
    });
}

extern "C" SUREL_API void s5net485_loadlist(net485_entry* entries, int32_t last_index) {
    surel::guarded_void("s5net485_loadlist", [&] {
        if (!entries && last_index >= 0)
            return;
        with_list_store(list_store::net485, false, [&](tlstring& list) {
            for (int32_t i = 0; i <= last_index; ++i) {
                const auto name = list.value(net485_name_key(i));
                put_length_prefixed(entries[i].name, name.value_or(std::string{}));
                entries[i].address = name ? net485_address(*name) : -1;
            }
        });
    });
}
