// Writing the graph to a picture or a document file and printing it.
#pragma once

#include <QString>

class QCustomPlot;
class QPrinter;

namespace tavlar {

// Writes the chart on a white background, in the format of the file's
// extension: BMP (also for any other extension), PNG, PDF or SVG. The file is
// written whole or not at all. Returns an empty text, or what went wrong.
QString save_chart(QCustomPlot& chart, const QString& path);

// Prints the chart on the printer's page, 5 % of the page kept free on each side.
void print_chart(QCustomPlot& chart, QPrinter& printer);

} // namespace tavlar
