/*
 * Draws the chart into a file or onto a printer. PDF, SVG and print go through render, which
 * paints vector commands scaled to a target rectangle, while the picture formats paint into a
 * QImage of the chart's pixel size. The file formats share one QSaveFile, whose data reach the
 * real path only on commit.
 */
#include "graph_output.h"

#include <qcustomplot.h>

#include <QFileInfo>
#include <QImage>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace tavlar {
namespace {

// Draws the chart at its screen size, scaled to fit `target` (device units), on white.
void render(QCustomPlot& chart, QPaintDevice& device, const QRectF& target) {
    QCPPainter painter(&device);
    const double w = chart.width(), h = chart.height();
    // The smaller ratio keeps the proportions: an 800 x 400 chart in a 1600 x 1200 target gets
    // min(2, 3) = 2 and fills 1600 x 800 from the top left.
    const double scale = std::min(target.width() / w, target.height() / h);
    painter.translate(target.topLeft());
    painter.scale(scale, scale);
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.fillRect(QRectF(0, 0, w, h), Qt::white);
    chart.toPainter(&painter, int(w), int(h));
}

} // namespace

QString save_chart(QCustomPlot& chart, const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    const int w = chart.width(), h = chart.height();
    if (ext == QLatin1String("pdf")) {
        QPdfWriter pdf(&file);
        pdf.setPageSize(QPageSize(QSizeF(w, h), QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 72 dots per inch one point is one pixel, so the page of w x h points takes the chart
        // at scale 1.
        pdf.setResolution(72);
        render(chart, pdf, QRectF(0, 0, w, h));
    } else if (ext == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(QSize(w, h));
        svg.setViewBox(QRect(0, 0, w, h));
        render(chart, svg, QRectF(0, 0, w, h));
    } else {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is encoded.
            QCPPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            chart.toPainter(&painter, w, h);
        }
        if (!image.save(&file, ext == QLatin1String("png") ? "PNG" : "BMP")) {
            // Drops the temporary data; a file already at the path stays as it was.
            file.cancelWriting();
            return QStringLiteral("cannot encode the picture");
        }
    }
    if (!file.commit()) return file.errorString();
    return {};
}

void print_chart(QCustomPlot& chart, QPrinter& printer) {
    printer.setFullPage(true); // margins are ours: 5 % of the paper on each side
    const QRectF page = printer.pageLayout().fullRectPixels(printer.resolution());
    const QRectF target = page.adjusted(page.width() * 0.05, page.height() * 0.05, -page.width() * 0.05,
                                        -page.height() * 0.05);
    render(chart, printer, target);
}

} // namespace tavlar
