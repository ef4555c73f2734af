// Real spreadsheet readers for the workbook tests: programs run without a
// shell with their standard error collected, and what they write back (CSV
// per sheet, the gnumeric workbook's XML) taken apart.
#pragma once

#include <gsf/gsf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tavlar::test {

struct run_result {
    int status = -1;
    std::string err;
};

// Runs a program with an argument list (no shell), collecting its standard
// error; kills it when it runs longer than the time-out.
inline run_result run(const std::vector<std::string>& args, std::chrono::seconds timeout) {
    int pipe_err[2];
    if (pipe(pipe_err) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_err[0]);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_err[1]);
    if (rc != 0) {
        close(pipe_err[0]);
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    }
    run_result result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            result.err += "\n[killed after the time-out]";
            break;
        }
        pollfd p{pipe_err[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = read(pipe_err[0], buf, sizeof buf);
        if (n <= 0)
            break;
        result.err.append(buf, static_cast<size_t>(n));
    }
    close(pipe_err[0]);
    waitpid(pid, &result.status, 0);
    return result;
}

// Converts a workbook with ssconvert; the conversion must succeed silently.
inline void convert(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ssconvert"};
    argv.insert(argv.end(), args.begin(), args.end());
    const run_result r = run(argv, std::chrono::seconds(20));
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << "status " << r.status;
    EXPECT_EQ(r.err, "") << "ssconvert complained";
}

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Contents of a gzip-compressed file (the reader's own workbook format).
inline std::string read_gzip(const std::string& path) {
    GError* err = nullptr;
    GsfInput* file = gsf_input_stdio_new(path.c_str(), &err);
    if (file == nullptr)
        throw std::runtime_error("cannot open " + path);
    GsfInput* gz = gsf_input_gzip_new(file, &err);
    g_object_unref(file);
    if (gz == nullptr)
        throw std::runtime_error("not gzip: " + path);
    std::string out;
    while (const gsf_off_t left = gsf_input_remaining(gz)) {
        const size_t n = static_cast<size_t>(std::min<gsf_off_t>(left, 65536));
        const guint8* data = gsf_input_read(gz, n, nullptr);
        if (data == nullptr)
            break;
        out.append(reinterpret_cast<const char*>(data), n);
    }
    g_object_unref(gz);
    return out;
}

using grid = std::vector<std::vector<std::string>>;

// Cells of a CSV text, without empty cells at the end of a row or empty rows at the end.
inline grid parse_csv(const std::string& text) {
    grid rows(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                rows.back().back() += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                rows.back().back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().emplace_back();
        } else if (c == '\n') {
            rows.emplace_back(1);
        } else if (c != '\r') {
            rows.back().back() += c;
        }
    }
    for (auto& row : rows)
        while (!row.empty() && row.back().empty())
            row.pop_back();
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

// Text between the end of the first opening tag that starts with `open` after
// position from, and the next `close`.
inline std::string element_text(const std::string& xml, const std::string& open, const std::string& close,
                         size_t from = 0) {
    const size_t tag = xml.find(open, from);
    if (tag == std::string::npos)
        return "<missing " + open + ">";
    const size_t start = xml.find('>', tag) + 1;
    return xml.substr(start, xml.find(close, start) - start);
}

inline std::string attribute(const std::string& tag, const std::string& name) {
    const size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos)
        return "";
    const size_t start = at + name.size() + 3;
    return tag.substr(start, tag.find('"', start) - start);
}

// The style region of the reader's workbook that covers a cell of the first sheet.
inline std::string style_region_of(const std::string& xml, int row, int col) {
    const std::string sheet = element_text(xml, "<gnm:Sheet ", "</gnm:Sheet>");
    for (size_t at = sheet.find("<gnm:StyleRegion "); at != std::string::npos;
         at = sheet.find("<gnm:StyleRegion ", at + 1)) {
        const std::string tag = sheet.substr(at, sheet.find('>', at) - at);
        if (std::stoi(attribute(tag, "startRow")) <= row &&
            row <= std::stoi(attribute(tag, "endRow")) &&
            std::stoi(attribute(tag, "startCol")) <= col &&
            col <= std::stoi(attribute(tag, "endCol")))
            return sheet.substr(at, sheet.find("</gnm:StyleRegion>", at) - at);
    }
    return "";
}

inline bool has_four_thin_borders(const std::string& region) {
    for (const char* side : {"Top", "Bottom", "Left", "Right"})
        if (region.find(std::string("<gnm:") + side + " Style=\"1\"") == std::string::npos)
            return false;
    return true;
}

} // namespace tavlar::test
