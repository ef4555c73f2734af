/*
 * Supplies the archive image that the simulated meter serves, as a plain byte vector. meter_image
 * chooses the source: a named file goes through load_archive_file, and otherwise the options fill
 * a gen_options from which a model is made and rendered.
 */
#include "image_source.h"

#include "gensave_format.h"

#include "archive_gen.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace s5sim {
namespace {

const option_registrar image_options({
    {"image-file", "FILE", "serve the image of this archive file", ""},
    {"memory-code", "N", "memory size code 1..4 of the generated image (x 1024 blocks)", "1"},
    {"service-area", "", "the generated image carries the 64-block service area", ""},
    {"months", "N", "depth of the day archive in months", "12"},
    {"days", "N", "depth of the hour archive in days", "31"},
    {"hours", "N", "depth of the minute archive in hours (0: what memory is left)", "0"},
    {"full", "", "every archive ring is full (wrapped)", ""},
    {"seed", "N", "seed of the consumption profile, gaps and events", "1"},
    {"serial", "N", "archive serial number", "10000"},
});

} // namespace

// The signature is probed before the file is read, so a file that cannot be opened and a file of
// another kind give different messages.
std::vector<uint8_t> load_archive_file(const std::string& path) {
    // The library's reader: the same signature, size classes and input checks.
    switch (surel::gensave::probe_signature(path, surel::gensave::kArchiveSignature)) {
    case surel::gensave::signature_state::missing: throw std::runtime_error("cannot open " + path);
    case surel::gensave::signature_state::differs: throw std::runtime_error(path + " is not an archive file");
    case surel::gensave::signature_state::matches: break;
    }
    surel::gensave::archive_file file = surel::gensave::read_archive_file(path);
    // A matching signature is not enough: a file whose length fits no memory size is refused here.
    if (!file.size)
        throw std::runtime_error(path + ": size does not match any archive memory");
    // The move is needed because image is a member of a local object, and returning it plainly
    // would copy the whole image.
    return std::move(file.image);
}

std::vector<uint8_t> meter_image(const options& opts) {
    // A file takes precedence, and the geometry, seed and serial options then have no effect.
    if (const std::string file = opts.get("image-file"); !file.empty())
        return load_archive_file(file);
    gen_options g;
    g.memory_code = uint8_t(opts.get_int("memory-code", 1));
    g.service_area = opts.flag("service-area");
    g.months = uint16_t(opts.get_int("months", g.months));
    g.days = uint16_t(opts.get_int("days", g.days));
    g.hours = uint16_t(opts.get_int("hours", g.hours));
    g.full = opts.flag("full");
    g.seed = uint32_t(opts.get_int("seed", g.seed));
    g.serial = uint32_t(opts.get_int("serial", g.serial));
    return render(make_model(g));
}

} // namespace s5sim
