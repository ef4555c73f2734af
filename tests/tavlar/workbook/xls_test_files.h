// Helpers of the workbook tests: a scratch folder and the records of a
// workbook file read back through the compound-document reader.
#pragma once

#include <gsf/gsf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavlar::test {

// A fresh folder removed with everything in it at the end of the test.
class scratch_dir {
  public:
    scratch_dir() {
        std::string templ = (std::filesystem::temp_directory_path() / "xls_test_XXXXXX").string();
        if (mkdtemp(templ.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = templ;
    }
    ~scratch_dir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    // Path of a file in the folder.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct record {
    uint16_t number;
    std::vector<uint8_t> body;
    size_t offset; // position of the record in the stream
};

// Contents of the stream "Book" of a compound document file.
inline std::vector<uint8_t> read_book_stream(const std::string& path) {
    GError* err = nullptr;
    GsfInput* file = gsf_input_stdio_new(path.c_str(), &err);
    if (file == nullptr) {
        std::string msg = err != nullptr ? err->message : "?";
        g_clear_error(&err);
        throw std::runtime_error("cannot open " + path + ": " + msg);
    }
    GsfInfile* ole = gsf_infile_msole_new(file, &err);
    g_object_unref(file);
    if (ole == nullptr) {
        std::string msg = err != nullptr ? err->message : "?";
        g_clear_error(&err);
        throw std::runtime_error("not a compound document: " + path + ": " + msg);
    }
    GsfInput* book = gsf_infile_child_by_name(ole, "Book");
    g_object_unref(ole);
    if (book == nullptr)
        throw std::runtime_error("no stream Book in " + path);
    std::vector<uint8_t> bytes(static_cast<size_t>(gsf_input_size(book)));
    const bool ok = bytes.empty() || gsf_input_read(book, bytes.size(), bytes.data()) != nullptr;
    g_object_unref(book);
    if (!ok)
        throw std::runtime_error("cannot read the stream Book of " + path);
    return bytes;
}

// The records of a workbook stream; fails the test when a record runs past the end.
inline std::vector<record> split_records(const std::vector<uint8_t>& s) {
    std::vector<record> out;
    size_t pos = 0;
    while (pos + 4 <= s.size()) {
        const auto number = static_cast<uint16_t>(s[pos] | s[pos + 1] << 8);
        const size_t len = static_cast<size_t>(s[pos + 2] | s[pos + 3] << 8);
        EXPECT_LE(pos + 4 + len, s.size()) << "record at " << pos << " runs past the stream";
        if (pos + 4 + len > s.size())
            break;
        out.push_back({number,
                       std::vector<uint8_t>(s.begin() + static_cast<long>(pos) + 4,
                                            s.begin() + static_cast<long>(pos + 4 + len)),
                       pos});
        pos += 4 + len;
    }
    EXPECT_EQ(pos, s.size()) << "bytes after the last record";
    return out;
}

// The records of a workbook file.
inline std::vector<record> read_records(const std::string& path) {
    return split_records(read_book_stream(path));
}

// Little-endian word at byte i of a body.
inline uint16_t word(const std::vector<uint8_t>& body, size_t i) {
    return static_cast<uint16_t>(body.at(i) | body.at(i + 1) << 8);
}

} // namespace tavlar::test
