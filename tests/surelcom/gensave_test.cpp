// Archive file exports on real files: load and save with their checks, the
// user's messages in both languages, quiet mode, the trailer and failures of
// the file system.
#include "archive_gen.h"
#include "file_size_limit.h"
#include "session.h"
#include "surelcom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One message the library wanted to show. The tests never open a window: the fixture installs
// record_message as the handler, each call lands in the fixture's log, and the log's preset answer
// goes back as the button the user pressed.
struct shown_message {
    std::string text, caption;
    int32_t kind, buttons;
};

// The answer is OK unless a test sets another one before the call that asks.
struct message_log {
    std::vector<shown_message> shown;
    int32_t answer = S5_ANSWER_OK;
};

// The user pointer must be the message_log that was given at registration. Text and caption are
// copied into strings, so the entries stay valid after the library's buffers are gone.
int32_t record_message(const char* text, const char* caption, int32_t kind, int32_t buttons,
                       void* user) {
    auto* log = static_cast<message_log*>(user);
    log->shown.push_back({text, caption, kind, buttons});
    return log->answer;
}

// A length-prefixed string buffer.
struct pstr {
    // Byte 0 holds the length and the text follows without an ending zero; all zeros is the empty
    // string.
    uint8_t bytes[256] = {};
    pstr() = default;
    // The text may have at most 255 bytes, the room left behind the length byte.
    explicit pstr(const std::string& text) {
        bytes[0] = uint8_t(text.size());
        std::memcpy(bytes + 1, text.data(), text.size());
    }
    std::string text() const { return std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]); }
};

// Sets up the library for each test in a known state: own folder, recorded messages, language 0,
// quiet mode off and a generated image of 1088 blocks. The library's settings are global to the
// process, so TearDown puts them back for the next test.
class Gensave : public testing::Test {
protected:
    fs::path dir;
    message_log log;
    std::vector<uint8_t> image;
    // Slots that TearDown must release; without that, the tests would use up the fixed number of
    // slots between them.
    std::vector<uint8_t> held_slots;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("gensave_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        // The library keeps a pointer to this fixture's log, so the handler has to be removed
        // before the fixture is destroyed.
        s5_set_message_handler(record_message, &log);
        s5_change_language(0);
        s5_fastload_mode(0);
        s5sim::gen_options o;
        o.months = 4;
        o.days = 10;
        image = s5sim::render(s5sim::make_model(o)); // 1088 blocks
    }
    void TearDown() override {
        // A test may already have released one of these itself, so a slot can be freed twice here.
        for (uint8_t slot : held_slots)
            s5_free_data(slot);
        s5_set_message_handler(nullptr, nullptr);
        s5_fastload_mode(0);
        s5_change_language(0);
        fs::remove_all(dir);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Puts bytes into a slot without a download. The block count is passed separately from the
    // bytes, which lets a test claim a count that no archive file can have.
    uint8_t image_slot(const std::vector<uint8_t>& bytes, int32_t blocks, uint8_t code = 1,
                       uint8_t service = 1) {
        uint8_t slot = 0;
        EXPECT_EQ(s5_force_archive_arr(5, &slot, bytes.data(), int32_t(bytes.size() - 1), blocks,
                                       code, service),
                  0);
        held_slots.push_back(slot);
        return slot;
    }
    uint8_t image_slot() { return image_slot(image, 1088); }

    // Saves a slot; returns ok.
    uint8_t save(uint8_t slot, const std::string& name, pstr* out_name = nullptr) {
        pstr in(name), out;
        uint8_t ok = 9;
        // The return value only says that the slot holds an image that could be tried; whether the
        // file was written is told by ok alone. Starting ok at 9 shows whether the export set it.
        EXPECT_EQ(s5_save_arc(slot, in.bytes, (out_name ? out_name : &out)->bytes, 255, &ok), 1);
        return ok;
    }
    struct load_result {
        uint8_t ok = 9, slot = 200;
        pstr out_name;
    };
    load_result load(const std::string& name, int32_t out_max = 255) {
        load_result r;
        pstr in(name);
        EXPECT_EQ(s5_load_arc(in.bytes, r.out_name.bytes, out_max, &r.ok, 5, &r.slot), 0);
        // Held even when the load failed, because a failed load keeps its slot allocated without
        // data.
        held_slots.push_back(r.slot);
        return r;
    }
    void write_bytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<uint8_t> read_bytes(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Builds a file of exactly the given number of records plus stray bytes, cutting or padding
    // after the signature record and the image. With 1057 records the image is cut after 1056
    // blocks, and its last 32 stand where a trailer would be.
    std::vector<uint8_t> file_of(std::size_t records, std::size_t stray = 0) const {
        std::vector<uint8_t> bytes{44, 155, 0, 19, 16, 90, 13};
        bytes.resize(36);
        bytes.insert(bytes.end(), image.begin(), image.end());
        bytes.resize(records * 36 + stray, 0x5A);
        return bytes;
    }
};

TEST_F(Gensave, SaveAndLoadRoundTripWithDefaultExtension) {
    const uint8_t slot = image_slot();
    pstr out_name;
    ASSERT_EQ(save(slot, path("arc"), &out_name), 1);
    // Only the file on disk gets the extension; a caller that needs the real file name cannot take
    // it from here.
    EXPECT_EQ(out_name.text(), path("arc")) << "the name comes back as passed";
    ASSERT_TRUE(fs::exists(path("arc.ss5")));
    // One signature record and 1088 blocks: a plain save writes no trailer.
    EXPECT_EQ(fs::file_size(path("arc.ss5")), 1089u * 36);
    EXPECT_TRUE(log.shown.empty());

    // The load adds the extension in the same way, so the short name finds the file again.
    const auto loaded = load(path("arc"));
    ASSERT_EQ(loaded.ok, 1);
    EXPECT_EQ(loaded.out_name.text(), path("arc"));
    const auto& s = surel::session::slot_at(loaded.slot);
    EXPECT_EQ(s.data, image);
    EXPECT_EQ(s.block_count, 1088);
    EXPECT_EQ(s.memory_size_code, 1);
    EXPECT_EQ(s.service_area, 1);
    device_params p{};
    uint8_t valid = 0;
    // Reading the device parameters shows that the loaded slot can be decoded like any other
    // image, not just compared.
    EXPECT_EQ(s5statd3_getparams(loaded.slot, &p, &valid), 1);
    EXPECT_EQ(valid, 1);

    // A dot in the folder part means the name is used as it stands.
    fs::create_directory(dir / "v1.2");
    ASSERT_EQ(save(slot, path("v1.2/arc")), 1);
    EXPECT_TRUE(fs::exists(path("v1.2/arc")));
    EXPECT_FALSE(fs::exists(path("v1.2/arc.ss5")));
}

TEST_F(Gensave, SizeClassesOnLoad) {
    struct row {
        std::size_t records, stray;
        uint8_t ok;
        int32_t blocks;
        uint8_t code, service;
    };
    // 1089 records are 1 + 1088; 20 stray bytes do not change the class; 1057 is 1 + 1024 + 32, a
    // small image with a trailer; 1090 fits nothing.
    const row rows[] = {{1089, 0, 1, 1088, 1, 1}, {1089, 20, 1, 1088, 1, 1},
                        {1057, 0, 1, 1024, 1, 0}, {1090, 0, 0, 0, 0, 0}};
    s5_fastload_mode(1); // the wrong-size message shows even in quiet mode
    for (const row& r : rows) {
        log.shown.clear();
        write_bytes("s.ss5", file_of(r.records, r.stray));
        const auto loaded = load(path("s.ss5"));
        EXPECT_EQ(loaded.ok, r.ok) << r.records;
        const auto& s = surel::session::slot_at(loaded.slot);
        if (r.ok) {
            EXPECT_EQ(s.block_count, r.blocks);
            EXPECT_EQ(s.memory_size_code, r.code);
            EXPECT_EQ(s.service_area, r.service);
            EXPECT_TRUE(log.shown.empty());
        } else {
            EXPECT_FALSE(s.has_data()) << "the slot stays allocated without data";
            EXPECT_EQ(s.kind, surel::session::slot_kind::image);
            // Stops the test when no message came, since the lines below read the first entry.
            ASSERT_EQ(log.shown.size(), 1u);
            EXPECT_EQ(log.shown[0].text, "Неверный размер файла");
            EXPECT_EQ(log.shown[0].caption, "Ошибка чтения");
            EXPECT_EQ(log.shown[0].kind, S5_MSG_ERROR);
            EXPECT_EQ(loaded.out_name.text(), "");
        }
    }
}

TEST_F(Gensave, MissingAndForeignFilesInBothLanguagesAndQuietMode) {
    // Nine bytes, longer than the signature, so the file counts as foreign and not as too short.
    // Its name has a dot and is used as it stands, while "none" is looked up and reported as
    // none.ss5.
    write_bytes("notes.txt", {'s', 'o', 'm', 'e', ' ', 't', 'e', 'x', 't'});
    struct row {
        uint8_t language, quiet;
        std::string name, text, caption;
    };
    const row rows[] = {
        {0, 0, "none", "Файл " + path("none.ss5") + " не найден", "Ошибка чтения"},
        {1, 0, "none", "File " + path("none.ss5") + " not found", "Error of read"},
        {0, 0, "notes.txt", "Файл не является\r\nфайлом  архива стационара SUREL-5.", "Ошибка чтения"},
        {1, 0, "notes.txt", "This file is not\r\nfile  of archive of stationar SUREL-5.", "Error of read"},
        {0, 1, "none", "", ""},
        {0, 1, "notes.txt", "", ""},
    };
    for (const row& r : rows) {
        log.shown.clear();
        s5_change_language(r.language);
        s5_fastload_mode(r.quiet);
        const auto loaded = load(path(r.name));
        EXPECT_EQ(loaded.ok, 0) << r.name;
        // Quiet mode hides these two messages but does not change the result: ok is 0 either way.
        if (r.quiet) {
            EXPECT_TRUE(log.shown.empty()) << r.name;
            continue;
        }
        ASSERT_EQ(log.shown.size(), 1u) << r.name;
        EXPECT_EQ(log.shown[0].text, r.text);
        EXPECT_EQ(log.shown[0].caption, r.caption);
    }
}

TEST_F(Gensave, OverwriteChecksBeforeSaving) {
    const uint8_t slot = image_slot();
    ASSERT_EQ(save(slot, path("a.ss5")), 1);
    const auto original = read_bytes("a.ss5");

    // Another image, saved over the archive: Cancel keeps the file, OK replaces it.
    auto other = image;
    // Changes one byte of block 5, enough to tell from the file which of the two images was
    // written last.
    other[36 * 5 + 10] ^= 0xFF;
    const uint8_t other_slot = image_slot(other, 1088);
    // The handler answers within the save call, so the answer has to be set beforehand.
    log.answer = S5_ANSWER_CANCEL;
    EXPECT_EQ(save(other_slot, path("a.ss5")), 0);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].text, "Файл уже существует.\r\nЗаписать поверх старого?");
    EXPECT_EQ(log.shown[0].caption, "WARNING !!!");
    EXPECT_EQ(log.shown[0].buttons, S5_BTN_OK_CANCEL);
    EXPECT_EQ(read_bytes("a.ss5"), original);
    // The same question is asked again; this time the answer lets the save go on.
    log.answer = S5_ANSWER_OK;
    EXPECT_EQ(save(other_slot, path("a.ss5")), 1);
    EXPECT_NE(read_bytes("a.ss5"), original);

    // A file that is not an archive is never overwritten, unless in quiet mode.
    write_bytes("notes.txt", {'k', 'e', 'e', 'p', ' ', 'm', 'e', '!'});
    log.shown.clear();
    EXPECT_EQ(save(slot, path("notes.txt")), 0);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].caption, "Ошибка записи");
    EXPECT_EQ(log.shown[0].text,
              "Файл уже существует и не является\r\nфайлом архива.\r\nЗапись невозможна.");
    // Still the eight bytes written above: the refusal came before the file was touched.
    EXPECT_EQ(fs::file_size(path("notes.txt")), 8u);

    s5_fastload_mode(1);
    log.shown.clear();
    EXPECT_EQ(save(slot, path("a.ss5")), 1);
    // The first slot holds the unchanged image, so saving it again must give back the first file
    // byte for byte.
    EXPECT_EQ(read_bytes("a.ss5"), original);
    // Quiet mode drops the protection of foreign files along with the question, so a caller in
    // that mode has to check the target itself.
    EXPECT_EQ(save(slot, path("notes.txt")), 1);
    EXPECT_EQ(fs::file_size(path("notes.txt")), 1089u * 36);
    EXPECT_TRUE(log.shown.empty());
}

TEST_F(Gensave, TrailerDescriptionAndValues) {
    const uint8_t slot = image_slot();
    // Longer than the 63 characters a trailer keeps, so the cut shows when the description is read
    // back.
    const std::string seventy(70, 'd');
    pstr description(seventy), name(path("t")), out_name;
    const uint8_t first[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t second[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}; // 1.0 as a double
    uint8_t ok = 0;
    ASSERT_EQ(s5_save_arc_adv(slot, name.bytes, description.bytes, first, second, out_name.bytes,
                              255, &ok),
              1);
    ASSERT_EQ(ok, 1);
    // The 32 trailer records come on top of the signature record and the image.
    EXPECT_EQ(fs::file_size(path("t.ss5")), (1089u + 32) * 36);

    pstr got_description, got_name;
    uint8_t got_first[8] = {}, got_second[8] = {}, loaded = 200;
    ASSERT_EQ(s5_load_arc_adv(name.bytes, got_description.bytes, 255, got_first, got_second,
                              got_name.bytes, 255, &ok, 5, &loaded),
              0);
    held_slots.push_back(loaded);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(got_description.text(), std::string(63, 'd'));
    EXPECT_EQ(std::memcmp(got_first, first, 8), 0);
    EXPECT_EQ(std::memcmp(got_second, second, 8), 0);
    // The image must come back without the trailer's bytes at its end.
    EXPECT_EQ(surel::session::slot_at(loaded).data, image);

    // The description maximum cuts what comes back.
    ASSERT_EQ(s5_load_arc_adv(name.bytes, got_description.bytes, 10, got_first, got_second,
                              got_name.bytes, 255, &ok, 5, &loaded),
              0);
    // Each load takes a new slot and overwrites the variable, so the number is noted after every
    // call.
    held_slots.push_back(loaded);
    EXPECT_EQ(got_description.text(), std::string(10, 'd'));

    // A plain file has the device name and zero values, in the library's language.
    ASSERT_EQ(save(slot, path("plain.ss5")), 1);
    pstr plain(path("plain.ss5"));
    for (uint8_t language : {0, 1}) {
        s5_change_language(language);
        ASSERT_EQ(s5_load_arc_adv(plain.bytes, got_description.bytes, 255, got_first, got_second,
                                  got_name.bytes, 255, &ok, 5, &loaded),
                  0);
        held_slots.push_back(loaded);
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(got_description.text(), language == 0 ? "Сурел-5" : "Surel-5");
        // The buffers still held the values of the load before, so zeros here mean that the export
        // cleared them.
        EXPECT_EQ(std::memcmp(got_first, "\0\0\0\0\0\0\0\0", 8), 0);
        EXPECT_EQ(std::memcmp(got_second, "\0\0\0\0\0\0\0\0", 8), 0);
    }
}

TEST_F(Gensave, CyrillicDescriptionIsNeverCutInsideACharacter) {
    const uint8_t slot = image_slot();
    std::string text;
    // Two-byte characters cannot fill the odd limit of 63 bytes exactly, which forces the case
    // under test.
    for (int i = 0; i < 40; ++i)
        text += "ж"; // two bytes each: 80 bytes
    pstr description(text), name(path("c.ss5")), out_name, got, got_name;
    uint8_t ok = 0, v[8] = {}, loaded = 200;
    ASSERT_EQ(s5_save_arc_adv(slot, name.bytes, description.bytes, v, v, out_name.bytes, 255, &ok), 1);
    ASSERT_EQ(s5_load_arc_adv(name.bytes, got.bytes, 255, v, v, got_name.bytes, 255, &ok, 5, &loaded), 0);
    held_slots.push_back(loaded);
    // 63 bytes have room for 31 whole characters, or 62 bytes; the first byte of the 32nd must not
    // be stored alone.
    EXPECT_EQ(got.text(), text.substr(0, 62));
}

TEST_F(Gensave, FileSystemFailuresReachTheUserEvenInQuietMode) {
    s5_fastload_mode(1);
    const uint8_t slot = image_slot();

    fs::create_directory(dir / "folder.ss5");
    auto loaded = load(path("folder.ss5"));
    EXPECT_EQ(loaded.ok, 0);
    // A message despite quiet mode: that mode silences the missing and foreign file cases, not
    // errors of the file system.
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].caption, "Ошибка чтения");
    EXPECT_NE(log.shown[0].text.find("Is a directory"), std::string::npos) << log.shown[0].text;

    // Three bytes cannot hold the signature, and the user gets a message of its own for that.
    write_bytes("short.ss5", {44, 155, 0});
    log.shown.clear();
    EXPECT_EQ(load(path("short.ss5")).ok, 0);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_NE(log.shown[0].text.find("shorter than"), std::string::npos) << log.shown[0].text;

    log.shown.clear();
    pstr out_name;
    EXPECT_EQ(save(slot, path("missing/arc.ss5"), &out_name), 0);
    // After a failed save the returned name is empty, unlike the unchanged name after a good one.
    EXPECT_EQ(out_name.text(), "");
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].caption, "Ошибка записи");
    EXPECT_NE(log.shown[0].text.find("No such file or directory"), std::string::npos);

    // A full disk: the old file stays as it was and no partial file remains.
    ASSERT_EQ(save(slot, path("full.ss5")), 1);
    const auto before = read_bytes("full.ss5");
    log.shown.clear();
    {
        // 16 KiB is less than the 1089 * 36 = 39204 bytes to be written. The limit holds for the
        // whole process, so the inner scope lifts it as soon as the save returns.
        surel::test::scoped_file_size_limit full_after(16 * 1024);
        EXPECT_EQ(save(slot, path("full.ss5")), 0);
    }
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_NE(log.shown[0].text.find("too large"), std::string::npos) << log.shown[0].text;
    EXPECT_EQ(read_bytes("full.ss5"), before);
    std::size_t entries = 0;
    // Only regular files are counted, which leaves out folder.ss5; a partial file under any name
    // would raise the count.
    for (const auto& e : fs::directory_iterator(dir))
        entries += e.is_regular_file();
    EXPECT_EQ(entries, 2u) << "short.ss5 and full.ss5 only";
}

TEST_F(Gensave, SlotsThatCannotBeSaved) {
    pstr name(path("x.ss5")), out_name;
    uint8_t ok = 9;
    // Slots run from 0 to 100, so 101 is the first number out of range. The call returns 0 and
    // leaves ok as it was.
    EXPECT_EQ(s5_save_arc(101, name.bytes, out_name.bytes, 255, &ok), 0);
    EXPECT_EQ(ok, 9) << "nothing done";

    // A load that failed leaves an image slot without data: nothing is written.
    s5_fastload_mode(1);
    const auto failed = load(path("absent"));
    ASSERT_EQ(failed.ok, 0);
    // The slot is an image slot, so the call returns 1, but without data ok becomes 0.
    EXPECT_EQ(s5_save_arc(failed.slot, name.bytes, out_name.bytes, 255, &ok), 1);
    EXPECT_EQ(ok, 0);
    EXPECT_FALSE(fs::exists(path("x.ss5")));

    // An image whose block count no archive file can hold.
    const uint8_t odd = image_slot(image, 1000);
    // The claimed 1000 blocks are neither a multiple of 1024 nor one plus 64. The message appears
    // although quiet mode is on.
    log.shown.clear();
    EXPECT_EQ(s5_save_arc(odd, name.bytes, out_name.bytes, 255, &ok), 1);
    EXPECT_EQ(ok, 0);
    EXPECT_FALSE(fs::exists(path("x.ss5")));
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].text, "Неверный размер файла");

    s5_free_data(odd);
    // A free slot gives the same return value as a number out of range.
    EXPECT_EQ(s5_save_arc(odd, name.bytes, out_name.bytes, 255, &ok), 0) << "a free slot";
}

TEST_F(Gensave, OutNameIsCutToItsMaximumAndUnknownDevicesAreRefused) {
    const uint8_t slot = image_slot();
    ASSERT_EQ(save(slot, path("name.ss5")), 1);
    // Cutting the returned name does not affect the load, which works from the input name.
    const auto loaded = load(path("name.ss5"), 5);
    EXPECT_EQ(loaded.ok, 1);
    EXPECT_EQ(loaded.out_name.text(), path("name.ss5").substr(0, 5));

    pstr in(path("name.ss5")), out;
    uint8_t ok = 0, other = 200;
    // An unknown device is refused with code 3 before a slot is handed out, so the variable keeps
    // its 200 and there is nothing to release.
    EXPECT_EQ(s5_load_arc(in.bytes, out.bytes, 255, &ok, 4, &other), 3);
    EXPECT_EQ(other, 200);
}

} // namespace
