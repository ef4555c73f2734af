// A compound document file holding one stream, written front to back with
// seeks back to patch fields. Failures carry the system's message.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tavlar {

class xls_compound_file {
  public:
    // Creates (or, on closing, replaces) the file at path with one stream of the given name.
    xls_compound_file(const std::string& path, const std::string& stream_name);
    // Abandons the file when it was not closed: nothing is left at path.
    ~xls_compound_file();
    xls_compound_file(const xls_compound_file&) = delete;
    xls_compound_file& operator=(const xls_compound_file&) = delete;

    // Writes bytes at the current position of the stream.
    void write(std::span<const uint8_t> bytes);
    // Current position in the stream.
    int64_t tell() const;
    // Moves to a position in the stream.
    void seek(int64_t pos);
    // Moves to the end of the stream.
    void seek_end();
    // Completes the file on disk; an existing file of that name is replaced only now.
    void close();

  private:
    struct handles;
    [[noreturn]] void fail(const std::string& action);
    void release(bool discard);
    std::string path_;
    handles* h_;
};

} // namespace tavlar
