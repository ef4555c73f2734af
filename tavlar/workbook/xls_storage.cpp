#include "xls_storage.h"

#include "xls_error.h"

#include <gsf/gsf.h>
#include <mutex>

namespace tavlar {

struct xls_compound_file::handles {
    GsfOutput* sink = nullptr;   // the file on disk
    GsfOutfile* root = nullptr;  // the compound document
    GsfOutput* stream = nullptr; // its one stream
};

namespace {

void init_library() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// The system's text for an error code, or the library's own message.
std::string describe(const GError* err) {
    if (err == nullptr)
        return "unknown error";
    if (err->code > 0)
        return g_strerror(err->code);
    return err->message;
}

} // namespace

xls_compound_file::xls_compound_file(const std::string& path, const std::string& stream_name)
    : path_(path), h_(new handles) {
    init_library();
    GError* err = nullptr;
    h_->sink = gsf_output_stdio_new(path.c_str(), &err);
    if (h_->sink == nullptr) {
        const std::string msg = describe(err);
        g_clear_error(&err);
        delete h_;
        throw xls_error("Cannot create \"" + path + "\": " + msg);
    }
    h_->root = gsf_outfile_msole_new(h_->sink);
    h_->stream = gsf_outfile_new_child(h_->root, stream_name.c_str(), FALSE);
    if (h_->root == nullptr || h_->stream == nullptr) {
        release(true);
        throw xls_error("Cannot create \"" + path + "\": compound document not created");
    }
}

xls_compound_file::~xls_compound_file() {
    if (h_ != nullptr)
        release(true);
}

void xls_compound_file::fail(const std::string& action) {
    const GError* err = gsf_output_error(h_->sink);
    if (err == nullptr)
        err = gsf_output_error(h_->stream);
    const std::string msg = describe(err);
    release(true);
    throw xls_error("Cannot " + action + " \"" + path_ + "\": " + msg);
}

void xls_compound_file::release(bool discard) {
    // An output with an error set is dropped on closing: the temporary file goes
    // and an existing file of that name stays as it was.
    if (discard && gsf_output_error(h_->sink) == nullptr)
        gsf_output_set_error(h_->sink, 0, "abandoned");
    if (h_->stream != nullptr) {
        if (!gsf_output_is_closed(h_->stream))
            gsf_output_close(h_->stream);
        g_object_unref(h_->stream);
    }
    if (h_->root != nullptr) {
        if (!gsf_output_is_closed(GSF_OUTPUT(h_->root)))
            gsf_output_close(GSF_OUTPUT(h_->root));
        g_object_unref(h_->root);
    }
    if (!gsf_output_is_closed(h_->sink))
        gsf_output_close(h_->sink);
    g_object_unref(h_->sink);
    delete h_;
    h_ = nullptr;
}

void xls_compound_file::write(std::span<const uint8_t> bytes) {
    // The stream ignores failures of the file beneath it, so the file's own
    // error state is what tells whether the bytes reached it.
    if (!gsf_output_write(h_->stream, bytes.size(), bytes.data()) ||
        gsf_output_error(h_->sink) != nullptr)
        fail("write");
}

int64_t xls_compound_file::tell() const {
    return gsf_output_tell(h_->stream);
}

void xls_compound_file::seek(int64_t pos) {
    if (!gsf_output_seek(h_->stream, pos, G_SEEK_SET) || gsf_output_error(h_->sink) != nullptr)
        fail("write");
}

void xls_compound_file::seek_end() {
    if (!gsf_output_seek(h_->stream, 0, G_SEEK_END) || gsf_output_error(h_->sink) != nullptr)
        fail("write");
}

void xls_compound_file::close() {
    const bool stream_ok = gsf_output_close(h_->stream);
    const bool root_ok = stream_ok && gsf_output_close(GSF_OUTPUT(h_->root));
    // The root closes the file beneath it; the file keeps any error of its own.
    if (!root_ok || gsf_output_error(h_->sink) != nullptr)
        fail("write");
    release(false);
}

} // namespace tavlar
