// Fuzzes loading archive files: arbitrary bytes, or bytes laid out at one of
// the sizes an archive file may have (so the trailer and block paths are
// reached). A file that loads must save and load back to the same image,
// description and values.
#include "surelcom.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int32_t silent(const char*, const char*, int32_t, int32_t, void*) { return S5_ANSWER_OK; }

// Files live in memory when possible: every save is flushed to disk, which
// would otherwise dominate the run.
std::string temp_path(const char* tag) {
    struct stat st {};
    const std::string folder = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    return folder + "/surel_file_fuzz_" + std::to_string(::getpid()) + "_" + tag + ".ss5";
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void set_name(uint8_t* buffer, const std::string& text) {
    buffer[0] = uint8_t(text.size());
    std::memcpy(buffer + 1, text.data(), text.size());
}

struct loaded {
    bool ok = false;
    uint8_t slot = 0;
    uint8_t description[256] = {};
    uint8_t first[8] = {}, second[8] = {};
};

loaded load(const std::string& path) {
    loaded l;
    uint8_t name[256], out_name[256];
    set_name(name, path);
    uint8_t ok = 0;
    if (s5_load_arc_adv(name, l.description, 255, l.first, l.second, out_name, 255, &ok, 5,
                        &l.slot) != 0)
        __builtin_trap(); // nothing else is running: a slot is always free
    l.ok = ok;
    return l;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    s5_set_message_handler(silent, nullptr);
    s5_fastload_mode(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<uint8_t> file;
    if (size > 0 && data[0] & 0x80) {
        file.assign(data + 1, data + size);
    } else if (size >= 2) {
        // Size class (records 1024 i + 1, + 33, + 65, + 97) plus stray bytes; the
        // input's tail also lands where a trailer starts.
        const int i = 1 + (data[0] & 3), variant = data[0] >> 2 & 3;
        const std::size_t records = 1024u * i + 1 + 32u * variant;
        file.assign(records * 36 + data[1] % 36, 0);
        std::memcpy(file.data(), data + 2, std::min(size - 2, file.size()));
        const std::size_t tail = std::min<std::size_t>(size - 2, 1152);
        if (variant & 1)
            std::memcpy(file.data() + (records - 32) * 36, data + size - tail, tail);
    }
    const std::string in = temp_path("in"), out = temp_path("out");
    write_file(in, file);
    loaded first = load(in);
    if (first.ok) {
        uint8_t name[256], out_name[256], ok = 0;
        set_name(name, out);
        if (s5_save_arc_adv(first.slot, name, first.description, first.first, first.second,
                            out_name, 255, &ok) != 1 || !ok)
            __builtin_trap();
        loaded again = load(out);
        // The copy holds the same blocks; its description is the one read, cut to
        // the 63 bytes a file stores (never inside a character).
        const std::vector<uint8_t> a = read_file(in), b = read_file(out);
        const std::size_t image_bytes = (b.size() / 36 - 33) * 36;
        std::size_t kept = first.description[0];
        if (kept > 63) {
            kept = 63;
            while (kept > 0 && (first.description[1 + kept] & 0xC0) == 0x80)
                --kept;
        }
        if (!again.ok || a.size() < 36 + image_bytes ||
            std::memcmp(a.data() + 36, b.data() + 36, image_bytes) != 0 ||
            again.description[0] != kept ||
            std::memcmp(first.description + 1, again.description + 1, kept) != 0 ||
            std::memcmp(first.first, again.first, 8) != 0 ||
            std::memcmp(first.second, again.second, 8) != 0)
            __builtin_trap();
        s5_free_data(again.slot);
    }
    s5_free_data(first.slot);
    std::remove(in.c_str());
    std::remove(out.c_str());
    return 0;
}
