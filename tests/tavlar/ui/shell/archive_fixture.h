// Archive files for the window tests, made by the simulator's generator and
// saved through the library; s5tool's reports of the same files.
#pragma once

#include "archive_gen.h"
#include "image_slot.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <stdexcept>

namespace test {

// A generated image as an archive file: a year of days, a month of hours,
// the memory's rest of minutes, events; serial 4321, medium water/steam.
inline QString generated_archive(const QString& path, uint8_t memory_code = 2, bool service_area = true,
                                 uint32_t serial = 4321) {
    s5sim::gen_options o;
    o.memory_code = memory_code;
    o.service_area = service_area;
    o.months = 12;
    o.days = 31;
    o.serial = serial;
    o.seed = 11;
    if (!surel::test::save_image_file(s5sim::render(s5sim::make_model(o)), memory_code, service_area ? 1 : 0,
                                      path.toStdString()))
        throw std::runtime_error("the archive file was not written");
    return path;
}

// An archive file whose second descriptor is damaged.
inline QString broken_descriptor_archive(const QString& path) {
    s5sim::image_builder b(1, true);
    const std::vector<uint8_t> good{0, 0, 0, 1, 0, 0};
    b.put_group(128, good);
    b.put(135, std::vector<uint8_t>{1, 2, 3});
    if (!surel::test::save_image_file(b.blocks(), 1, 1, path.toStdString()))
        throw std::runtime_error("the archive file was not written");
    return path;
}

// A text file named like an archive file: the library refuses to load it.
inline QString not_an_archive(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write("not an archive\n") < 0)
        throw std::runtime_error("the text file was not written");
    return path;
}

#ifdef S5TOOL_PATH
// What s5tool prints for the arguments (standard output), without the last
// line end. QProcess, not fork: the window tests run threads.
inline QString s5tool_output(const QStringList& args) {
    QProcess tool;
    tool.start(QStringLiteral(S5TOOL_PATH), args);
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        throw std::runtime_error("s5tool failed: " + tool.readAllStandardError().toStdString());
    QString out = QString::fromUtf8(tool.readAllStandardOutput());
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}
#endif

} // namespace test
