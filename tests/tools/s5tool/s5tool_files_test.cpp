// What s5tool does with hostile or unlucky files: every output target that
// cannot take the output keeps its old content with no partial file left and
// a non-zero exit; every input that would never end is refused at once; and
// output that does not reach standard output is an error.
#include "archive_gen.h"
#include "config_dir.h"
#include "run_program.h"
#include "sim_process.h"
#include "surelcom.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using surel::test::program_result;

namespace {

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty string, not
// an error.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so the file is written and closed when the statement ends and a
// program started next sees all of it. Existing content is replaced.
void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// An archive file as the library writes it: signature record, then the image.
std::string archive_bytes(const s5sim::image_model& model) {
    const std::vector<uint8_t> image = s5sim::render(model);
    // The signature sits at the start of one block filled up with zeros, so it must not be longer
    // than a block. With blocks of 36 bytes, an image of 1024 blocks (36864 bytes) becomes a file
    // of 36900.
    std::string bytes(S5_BLOCK_SIZE, '\0');
    const uint8_t signature[] = S5_ARCHIVE_SIGNATURE;
    std::copy(std::begin(signature), std::end(signature), bytes.begin());
    bytes.append(image.begin(), image.end());
    return bytes;
}

// Keeps the history short; options not set here stay at the generator's defaults.
s5sim::image_model small_model() {
    s5sim::gen_options o;
    o.service_area = false;
    o.months = 2;
    o.days = 3;
    o.hours = 30;
    return s5sim::make_model(o);
}

// Children never outlive a hang: a second alarm ends them.
void limit_run_time() { ::alarm(10); }

// Each test gets a new folder with a valid archive.ss5 and a private configuration. The program
// runs in the subfolder "run", so its own files do not mix with those a test compares.
class S5toolFiles : public testing::Test {
protected:
    fs::path dir;
    surel::test::scoped_config_dir config;

    void SetUp() override {
        // The process number and the test name keep tests that run at the same time apart.
        dir = fs::temp_directory_path() / ("s5tool_files_" + std::to_string(::getpid()) + "_" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        // Names of parameterised tests contain a slash, so the path can have one more level than
        // it seems. create_directories makes all levels, where create_directory would fail.
        fs::create_directories(dir / "run");
        write_text(dir / "archive.ss5", archive_bytes(small_model()));
    }
    void TearDown() override {
        // Removing entries needs write access to the folder, so the owner's rights are put back
        // first.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }

    program_result s5tool(const std::vector<std::string>& args, const std::function<void()>& in_child = {}) {
        return surel::test::run_program(S5TOOL_PATH, args, dir / "run", [&] {
            // The alarm is set before the test's own hook and stays pending across exec, so a
            // program that hangs is ended after ten seconds instead of blocking the suite.
            limit_run_time();
            // Calling an empty std::function throws, and the default argument is empty.
            if (in_child) in_child();
        });
    }

    // Names in the test folder (the program's own output files aside).
    std::set<std::string> folder_names(const fs::path& folder) {
        std::set<std::string> names;
        // Only this level is listed, and by name alone. Changed content has to be checked
        // separately.
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename() != "run") names.insert(e.path().filename().string());
        return names;
    }
};

// ------------------------------------------------------------------ outputs

enum class output_option { download_o, download_raw, download_trace, report_o };
// The first two and the link are refused because something is already there, the pipe because of
// its type, and the last two because writing itself fails.
enum class target_kind { existing_archive, text_file, fifo, size_limit, symbolic_link, read_only_folder };

// One cell of the table of four options by six targets, 24 cases in all.
struct output_case {
    output_option option;
    target_kind kind;
};

// The result becomes part of a test name, so it must be unique and hold only letters, digits or
// underscores. A new enumerator needs its own line here, or it gets an empty name.
std::string option_name(output_option o) {
    switch (o) {
    case output_option::download_o: return "DownloadO";
    case output_option::download_raw: return "DownloadRaw";
    case output_option::download_trace: return "DownloadTrace";
    case output_option::report_o: return "ReportO";
    }
    return {};
}

std::string kind_name(target_kind k) {
    switch (k) {
    case target_kind::existing_archive: return "ExistingArchive";
    case target_kind::text_file: return "TextFile";
    case target_kind::fifo: return "Fifo";
    case target_kind::size_limit: return "FileSizeLimit";
    case target_kind::symbolic_link: return "SymbolicLink";
    case target_kind::read_only_folder: return "ReadOnlyFolder";
    }
    return {};
}

// Joins the folder of the base fixture with a table entry, so each case starts from a fresh
// folder.
class S5toolOutputTargets : public S5toolFiles, public testing::WithParamInterface<output_case> {};

// The target is prepared first, then its content and the names in its folder are recorded, then
// the program runs and the same things are compared. The recording has to follow the preparation,
// or the prepared files would count as leftovers.
TEST_P(S5toolOutputTargets, OldContentKeptNoPartialFileNonZeroExit) {
    const output_case c = GetParam();
    if (c.kind == target_kind::read_only_folder && ::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    const std::string old_archive = read_text(dir / "archive.ss5");
    // The folder to compare is the test folder, except in the read-only case, where the target
    // lies one level deeper.
    fs::path folder = dir, target;
    bool overwrite = false;
    switch (c.kind) {
    case target_kind::existing_archive:
        target = dir / "old.ss5";
        fs::copy_file(dir / "archive.ss5", target);
        break;
    case target_kind::text_file:
        target = dir / "notes.txt";
        write_text(target, "old text\n");
        overwrite = c.option == output_option::download_o; // never replaces a file that is no archive
        break;
    case target_kind::fifo:
        target = dir / "pipe.out";
        ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
        // With permission to overwrite, the refusal can only come from the target being a pipe,
        // not from its being there already.
        overwrite = true;
        break;
    case target_kind::size_limit:
        target = dir / "old.ss5";
        fs::copy_file(dir / "archive.ss5", target);
        overwrite = true; // allowed to replace, but the new content does not fit
        break;
    case target_kind::symbolic_link:
        write_text(dir / "real.txt", "old text\n");
        target = dir / "link.ss5";
        // A relative link is resolved from the folder of the link, so it leads to the real.txt
        // beside it.
        fs::create_symlink("real.txt", target);
        break;
    case target_kind::read_only_folder:
        folder = dir / "ro";
        fs::create_directory(folder);
        target = folder / "new.ss5";
        // Read and search rights remain, so the folder can still be listed for the comparison;
        // only creating files is denied.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        break;
    }
    // This test follows links, so the content behind the symbolic link is compared as well. A pipe
    // must not be read here: with no writer, opening it would block the test itself.
    const bool regular = fs::is_regular_file(target);
    const std::string old = regular ? read_text(target) : std::string();
    const std::set<std::string> before = folder_names(folder);

    std::vector<std::string> args;
    // Only downloads need a meter. The variable stands outside the branch so that the simulator
    // lives until the program has finished.
    std::optional<surel::test::sim_process> sim;
    if (c.option == output_option::report_o) {
        args = {"report", (dir / "archive.ss5").string(), "--lang", "en", "-o", target.string()};
    } else {
        sim.emplace(std::vector<std::string>{"--memory-code", "1"});
        args = {"download", "--device", sim->pty_path(), "--speed", "115200", "--quiet"};
        args.push_back(c.option == output_option::download_o    ? "-o"
                       : c.option == output_option::download_raw ? "--raw"
                                                                 : "--trace");
        args.push_back(target.string());
    }
    if (overwrite) args.push_back("--overwrite");
    const program_result r = s5tool(args, [&] {
        if (c.kind == target_kind::size_limit) {
            // An ignored signal and a resource limit both stay in force across exec, so the hook
            // can set them for the program.
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the program
            // 2048 bytes are far less than the 36900 of an archive file, so the write breaks off
            // partway.
            const rlimit limit{2048, 2048};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
    });

    EXPECT_NE(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(r.err.empty()) << "the reason is printed";
    if (regular) {
        EXPECT_EQ(read_text(target), old) << r.err;
    }
    if (c.kind == target_kind::fifo) {
        EXPECT_TRUE(fs::is_fifo(target));
    }
    if (c.kind == target_kind::symbolic_link) {
        EXPECT_TRUE(fs::is_symlink(target));
        EXPECT_EQ(read_text(dir / "real.txt"), "old text\n");
    }
    // Equal sets mean that nothing was added and nothing was lost, so a leftover temporary file
    // fails here under any name.
    EXPECT_EQ(folder_names(folder), before) << "no partial or temporary file is left";
    EXPECT_EQ(read_text(dir / "archive.ss5"), old_archive);
    // With the size limit the target looks usable until data is written, so a download may well
    // have run by then. A report has no download at all.
    if (c.option != output_option::report_o && c.kind != target_kind::size_limit) {
        EXPECT_FALSE(contains(r.out, "Task is executed")) << "refused before the download starts";
    }
}

// Crosses each option with each target, so a new enumerator has to be added to these lists to be
// tested.
std::vector<output_case> all_output_cases() {
    std::vector<output_case> cases;
    for (auto o : {output_option::download_o, output_option::download_raw, output_option::download_trace,
                   output_option::report_o})
        for (auto k : {target_kind::existing_archive, target_kind::text_file, target_kind::fifo,
                       target_kind::size_limit, target_kind::symbolic_link, target_kind::read_only_folder})
            cases.push_back({o, k});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, S5toolOutputTargets, testing::ValuesIn(all_output_cases()),
                         [](const testing::TestParamInfo<output_case>& i) {
                             // Gives readable case names such as DownloadRaw_Fifo in place of an
                             // index.
                             return option_name(i.param.option) + "_" + kind_name(i.param.kind);
                         });

// The counterpart of the link case in the table: there the link is refused without --overwrite,
// here the permission is given and the file behind it is replaced.
TEST_F(S5toolFiles, OverwriteFollowsASymbolicLinkAndKeepsIt) {
    write_text(dir / "real.txt", "old text\n");
    fs::create_symlink("real.txt", dir / "link.txt");
    const program_result r = s5tool({"report", (dir / "archive.ss5").string(), "--lang", "en", "-o",
                                      (dir / "link.txt").string(), "--overwrite"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    // The old text does not contain this number, so finding it shows that new content arrived
    // through the link.
    EXPECT_TRUE(contains(read_text(dir / "real.txt"), "10000")) << "the target is replaced by the report";
}

TEST_F(S5toolFiles, LongNamesAreWritable) {
    // File systems commonly allow 255 bytes for a name, so just one is left. A temporary name made
    // by adding a longer suffix to the target's name would not fit.
    const std::string name = std::string(250, 'n') + ".txt"; // 254 bytes: legal
    const program_result r =
        s5tool({"report", (dir / "archive.ss5").string(), "--lang", "en", "-o", (dir / name).string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / name));
}

TEST_F(S5toolFiles, ADownloadWhoseOutputFailsAtTheEndIsKeptForRecovery) {
    surel::test::sim_process sim({"--memory-code", "1"});
    // The archive file (36900 bytes) does not fit; the raw image (36864) does.
    const program_result r = s5tool(
        {"download", "--device", sim.pty_path(), "--speed", "115200", "--quiet", "-o", (dir / "new.ss5").string()},
        [] {
            std::signal(SIGXFSZ, SIG_IGN);
            // The limit lies between the two sizes: 36864 fits below 36870 and 36900 does not. The
            // download can therefore be saved raw while the archive file with its signature block
            // fails.
            const rlimit limit{36870, 36870};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(fs::exists(dir / "new.ss5"));
    // The matches point into r.err, so r must outlive them. Building the result in a lambda that
    // is called at once lets it be constant.
    const std::smatch m = [&] {
        std::smatch found;
        std::regex_search(r.err, found, std::regex("kept in (\\S+)"));
        return found;
    }();
    ASSERT_FALSE(m.empty()) << r.err;
    const fs::path kept = m[1].str();
    // The rescued image lies in the configuration folder, not beside the output that could not be
    // written.
    EXPECT_EQ(kept.parent_path(), fs::path(config.path()));
    // All 1024 blocks are there, without a signature block in front: the whole download, not the
    // part that fitted into the output.
    EXPECT_EQ(fs::file_size(kept), 1024u * S5_BLOCK_SIZE);
}

// ------------------------------------------------------------------- inputs

enum class reader { archive, tmpl, settings };
// Three ways never to finish: opening a pipe without a writer blocks, /dev/zero has no end, and
// the sparse file claims a gigabyte.
enum class endless { fifo, dev_zero, sparse };

// One of the nine pairs of a file the program reads and a way in which that file does not end.
struct input_case {
    reader what;
    endless kind;
};

// The enumerators serve as indexes, so both lists must keep the order of their enums: tmpl is 1
// and sparse is 2, which gives "Template_Sparse".
std::string input_case_name(const testing::TestParamInfo<input_case>& i) {
    static const char* const what[] = {"Archive", "Template", "Settings"};
    static const char* const kind[] = {"Fifo", "DevZero", "Sparse"};
    return std::string(what[int(i.param.what)]) + "_" + kind[int(i.param.kind)];
}

class S5toolEndlessInputs : public S5toolFiles, public testing::WithParamInterface<input_case> {};

// The input is replaced by an endless one, and the run is timed from outside. The limit of one
// second is well below the ten-second alarm, so slow reading fails the test even if it ends by
// itself.
TEST_P(S5toolEndlessInputs, RefusedWithinASecond) {
    const input_case c = GetParam();
    // No argument names the settings file, so the endless one has to take its place in the
    // configuration folder.
    const fs::path input = c.what == reader::settings ? fs::path(config.path()) / "surelcom.ini"
                           : c.what == reader::tmpl   ? dir / "endless.s5t"
                                                      : dir / "endless.ss5";
    // mkfifo and create_symlink fail on a name that exists, so a file already there is removed
    // first.
    fs::remove(input);
    switch (c.kind) {
    case endless::fifo: ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0); break;
    case endless::dev_zero: fs::create_symlink("/dev/zero", input); break;
    case endless::sparse:
        write_text(input, "");
        // This sets a length of 1073741824 bytes without writing them, so the file takes next to
        // no space where sparse files are supported.
        fs::resize_file(input, 1ull << 30);
        break;
    }
    std::vector<std::string> args;
    switch (c.what) {
    case reader::archive: args = {"report", input.string()}; break;
    case reader::tmpl: args = {"report", (dir / "archive.ss5").string(), "--template", input.string()}; break;
    // The device is no meter and the timeout is a tenth of a second, so waiting for an answer
    // should not use up the second allowed for the settings file.
    case reader::settings: args = {"download", "--device", "/dev/null", "--timeout", "0.1", "--quiet"}; break;
    }
    // The steady clock does not jump when the system time is set.
    const auto start = std::chrono::steady_clock::now();
    const program_result r = s5tool(args);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_NE(r.status, -1) << "ended by the alarm: it hung";
    if (c.what == reader::tmpl) {
        // Refused with its message; a template too large is replaced by the standard one.
        EXPECT_TRUE(contains(r.err, input.string())) << r.err;
    } else {
        EXPECT_NE(r.status, 0) << r.out << r.err;
    }
    if (c.what == reader::archive) {
        // Either reason will do: the pipe and the device are not regular files, while the sparse
        // file is regular and can only be refused for its size.
        EXPECT_TRUE(contains(r.err, "not a regular file") || contains(r.err, "too large")) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, S5toolEndlessInputs,
                         testing::Values(input_case{reader::archive, endless::fifo},
                                         input_case{reader::archive, endless::dev_zero},
                                         input_case{reader::archive, endless::sparse},
                                         input_case{reader::tmpl, endless::fifo},
                                         input_case{reader::tmpl, endless::dev_zero},
                                         input_case{reader::tmpl, endless::sparse},
                                         input_case{reader::settings, endless::fifo},
                                         input_case{reader::settings, endless::dev_zero},
                                         input_case{reader::settings, endless::sparse}),
                         input_case_name);

// ---------------------------------------------------------- standard output

TEST_F(S5toolFiles, UnwritableStandardOutputIsAnError) {
    const std::string archive = (dir / "archive.ss5").string();
    // The hooks replace descriptor 1 in the child. /dev/full opens normally and fails on writing,
    // so an error may show only when buffered output is flushed. With the descriptor closed, the
    // next file the program opens may be given number 1.
    for (const auto& [name, redirect] : std::vector<std::pair<std::string, std::function<void()>>>{
             {"full device",
              [] {
                  const int fd = ::open("/dev/full", O_WRONLY);
                  ::dup2(fd, 1);
              }},
             {"closed", [] { ::close(1); }}}) {
        // All four commands print to standard output when no output file is named, so each has to
        // notice the loss itself.
        for (const std::string command : {"info", "report", "events", "csv"}) {
            const program_result r = s5tool({command, archive}, redirect);
            EXPECT_EQ(r.status, 1) << command << " with standard output " << name;
            EXPECT_TRUE(contains(r.err, "cannot write to standard output")) << command << ": " << r.err;
        }
    }
}

// ------------------------------------------------------------- small ones

TEST_F(S5toolFiles, RawImagesArchiveDatesCsvColumnsAndPeriods) {
    const s5sim::image_model model = small_model();
    const std::vector<uint8_t> image = s5sim::render(model);
    // A raw image is recognised whatever the length of its name.
    for (const std::string name : {"a", "ab.r", "abc.r", "image.bin"}) {
        // Only the image is written, with no signature block in front, which is what sets these
        // files apart from archive.ss5. The one-letter name is shorter than any usual extension.
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                           std::streamsize(image.size()));
        const program_result r = s5tool({"report", (dir / name).string(), "--lang", "en"});
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    }

    // An impossible stored date is shown as invalid, never printed.
    s5sim::image_model odd = model;
    // Headers can be empty, so the first filled one is changed and the loop ends. That makes the
    // expected count exactly 1.
    for (auto& h : odd.minute.headers) {
        if (h) {
            h->start.month = 19; // as much as the stored digits can say
            h->start.day = 39;
            h->start.hour = 39;
            break;
        }
    }
    write_text(dir / "odd.ss5", archive_bytes(odd));
    program_result r = s5tool({"info", (dir / "odd.ss5").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "(1 with an invalid date)")) << r.out;
    // A month of 19 printed inside a date would appear as "-19-".
    EXPECT_FALSE(contains(r.out, "-19-")) << r.out;

    // One number format per CSV column: three decimals, however small the value.
    r = s5tool({"csv", (dir / "archive.ss5").string(), "--kind", "minute"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line); // header
    // After the time come either three numbers with exactly three decimals or three empty fields,
    // then the rest of the row. "1.250,0.000,-3.100," matches, while a first value of "1.25" does
    // not.
    const std::regex row("[0-9T:-]+,(-?[0-9]+\\.[0-9]{3},-?[0-9]+\\.[0-9]{3},-?[0-9]+\\.[0-9]{3}|,,),.*");
    int rows = 0;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(std::regex_match(line, row)) << line;
        ++rows;
    }
    // Without this, output with a header and no rows would pass the loop unchecked.
    EXPECT_GT(rows, 0);

    // A period that ends before it begins is a mistake, not an empty report.
    r = s5tool({"report", (dir / "archive.ss5").string(), "--from", "2008-12-10T00:00", "--to", "2008-12-01"});
    // 10 December lies after 1 December, and the reversed period counts as a usage error, so the
    // status is 2 and not 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "later than --to")) << r.err;

    // A zero byte in a template line is text like any other.
    write_text(dir / "nul.s5t", std::string("#template\n#begin\nab\0cd\n#table\n", 28));
    r = s5tool({"report", (dir / "archive.ss5").string(), "--template", (dir / "nul.s5t").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // The length is given because a string made from the literal alone would end at the zero byte.
    // The six bytes are a, b, zero, c, d and the line break.
    EXPECT_TRUE(contains(r.out, std::string("ab\0cd\n", 6)));
}

} // namespace
