/*
 * Decides whether an archive may be written at a path, recognises archive files by their leading
 * bytes, and rescues an image whose normal save failed. The path check returns the text to show,
 * or an empty string when there is no objection. The rescue tries the library's own save first and
 * falls back to a raw dump of the image.
 */
#include "archive_target.h"

#include "base/strings.h"
#include "surel_files/input_file.h"
#include "surel_files/output_file.h"
#include "surel_files/settings_folder.h"
#include "surel_text/length_prefixed.h"
#include "surelcom.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavlar::acquire {
namespace {

constexpr int k_name_too_long_text = 2302;
constexpr int k_symbolic_link_text = 2303;
constexpr int k_not_archive_text = 2304;

std::string text_with(int id, const std::string& path) { return std::string(lang_text(id)) + path; }

// The path must fit before it is copied, because the name buffers hold 256 bytes. Success needs
// both the return value and the ok byte.
bool save_slot(std::uint8_t slot, const std::string& path) {
    if (!surel::text::fits_length_prefixed(path))
        return false;
    std::uint8_t name[256], out_name[256];
    std::uint8_t ok = 0;
    surel::text::put_length_prefixed(name, path);
    return s5_save_arc(slot, name, out_name, 255, &ok) == 1 && ok;
}

} // namespace

std::string archive_target_problem(const std::string& path) {
    if (path.size() > 255)
        return text_with(k_name_too_long_text, path);
    struct stat st {};
    // lstat examines the name itself; stat would follow the link and report on its destination
    // instead.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return text_with(k_symbolic_link_text, path);
    const surel::files::target_check check = surel::files::check_output_target(path);
    if (!check.problem.empty())
        return check.problem;
    if (check.exists && !is_archive_file(path))
        return text_with(k_not_archive_text, path);
    return {};
}

// A file that is too short or cannot be read counts as no archive, so the target check refuses to
// replace it.
bool is_archive_file(const std::string& path) {
    try {
        surel::files::input_file in(path, S5_MAX_ARCHIVE_FILE_BYTES);
        const std::uint8_t signature[] = S5_ARCHIVE_SIGNATURE;
        std::uint8_t head[sizeof signature] = {};
        return in.read_up_to(head, sizeof head) == sizeof head && std::memcmp(head, signature, sizeof head) == 0;
    } catch (const surel::files::file_error&) {
        return false;
    }
}

recovery_result keep_for_recovery(std::uint8_t slot) {
    const std::string folder = surel::files::settings_folder();
    std::error_code ec;
    // A failure here is not reported; the writes below show whether the folder is usable.
    std::filesystem::create_directories(folder, ec);
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // The process id keeps apart two processes that rescue an image in the same second.
    const std::string base = folder + "/recovered-" + stamp + "-" + std::to_string(::getpid());
    if (save_slot(slot, base + ".ss5"))
        return {base + ".ss5", {}};
    std::int32_t blocks = 0;
    std::uint8_t code = 0, service = 0;
    const std::int32_t size = s5_image_bytes(slot, nullptr, 0, &blocks, &code, &service);
    // Takes the smaller of the reported size and 36 bytes per block, multiplied in 64 bits so the
    // product cannot overflow. A size of 4000 with 100 blocks gives 3600 bytes; a negative result
    // becomes an empty image.
    const std::int64_t wanted = std::min<std::int64_t>(size, std::int64_t(blocks) * 36);
    std::vector<std::uint8_t> image(std::size_t(std::max<std::int64_t>(wanted, 0)));
    s5_image_bytes(slot, image.data(), std::int32_t(image.size()), nullptr, nullptr, nullptr);
    try {
        surel::files::write_file_atomically(base + ".bin", image);
        return {base + ".bin", {}};
    } catch (const std::exception& e) {
        return {{}, e.what()};
    }
}

} // namespace tavlar::acquire
