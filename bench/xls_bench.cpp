// Writes workbooks of 6 text columns and prints the time taken and the peak
// memory of the writing process, for 20 000 rows and for ten times as many, to
// show that memory does not grow with the number of cells. Each size runs in
// a child process of its own so that its peak is its own.
//
// Usage: xls_bench [folder]   (default: the system's temporary folder)
#include "xls_write.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int columns = 6;
// Rows an Excel 5 sheet holds; longer tables go on to the next sheet.
constexpr int rows_per_sheet = 16384;

long peak_rss_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Writes rows x 6 cells of report-like text and prints the figures.
int write_workbook(const std::string& path, int rows) {
    tavlar::TXLSWrite w;
    w.Sheets.clear();
    for (int s = 0; s * rows_per_sheet < rows; ++s)
        w.Sheets.push_back("Archive " + std::to_string(s + 1));
    for (int k = 0; k < 3; ++k)
        w.Formats.Add().Font.Name = "Arial Cyr";
    w.Formats[2].Border = {tavlar::TCellBorder::cbLeft, tavlar::TCellBorder::cbTop,
                           tavlar::TCellBorder::cbRight, tavlar::TCellBorder::cbBottom};
    w.FileName = path;
    const long rss_before = peak_rss_kib();
    const auto start = std::chrono::steady_clock::now();
    w.OpenFile();
    for (int row = 0; row < rows; ++row) {
        const int r = row % rows_per_sheet;
        if (row > 0 && r == 0)
            w.NextSheet();
        if (r == 0)
            w.SetColumnWidth(0, columns - 1, 3000, -1);
        w.WriteText(0, r, "01.03.2008 " + std::to_string(row % 24) + ":00", 2);
        for (int col = 1; col < columns; ++col)
            w.WriteText(col, r, std::to_string(123456 + row * col) + ".25 м3", 2);
    }
    w.CloseFile();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%7d rows x %d columns (%zu sheets): %.3f s, file %.1f MiB, peak RSS %ld KiB "
                "(%ld KiB before writing)\n",
                rows, columns, w.Sheets.size(), seconds,
                static_cast<double>(std::filesystem::file_size(path)) / (1024 * 1024),
                peak_rss_kib(), rss_before);
    std::filesystem::remove(path);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    for (int rows : {20000, 200000}) {
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid < 0)
            return 1;
        if (pid == 0) {
            const std::string path =
                (folder / ("xls_bench_" + std::to_string(getpid()) + ".xls")).string();
            int rc = 1;
            try {
                rc = write_workbook(path, rows);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "xls_bench: %s\n", e.what());
            }
            std::fflush(stdout);
            std::_Exit(rc);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
    }
    return 0;
}
