/*
 * Builds the About window at fixed positions and paints the program's icon, which the window shows
 * at 32 pixels. The texts come from three sources: literals, the version in the shared shell
 * state, and language captions registered by id.
 */
#include "aboutun.h"

#include "ui/common/controls.h"
#include "ui/common/lang_updators.h"
#include "ui/common/shell_state.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace tavlar {

// Sizes and positions are mostly fractions of size, so one drawing serves different icon sizes: at
// 32 the corner radius is about 5.3 and the pen about 2.3 pixels wide. A QPixmap needs a running
// QGuiApplication.
QPixmap program_icon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 90, 160));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 6.0, size / 6.0);
    p.setPen(QPen(Qt::white, size / 14.0));
    p.setBrush(Qt::NoBrush);
    const QRectF dial(size * 0.18, size * 0.22, size * 0.64, size * 0.64);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock: this one
    // runs from 30 to 150 degrees, an arch over the top of the dial.
    p.drawArc(dial, 30 * 16, 120 * 16);
    p.drawLine(QPointF(size * 0.5, size * 0.54), QPointF(size * 0.68, size * 0.3));
    QFont f = p.font();
    // Integer division with a floor of 6 pixels: size 20 would give 4 and gets 6, size 60 gets 12.
    f.setPixelSize(qMax(6, size / 5));
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, size * 0.62, size, size * 0.34), Qt::AlignCenter, QStringLiteral("S-5"));
    return pixmap;
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Tavlex"));
    resize(298, 213);
    Panel1 = place<QFrame>(this, "Panel1", 8, 8, 281, 161);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    // A child of Panel1, so its position counts from the panel's corner and not from the window's.
    ProgramIcon = place<QLabel>(Panel1, "ProgramIcon", 8, 8, 32, 32);
    ProgramIcon->setPixmap(program_icon(32));
    ProductName = place<QLabel>(Panel1, "ProductName", 88, 16);
    ProductName->setText(QStringLiteral("Tavlex"));
    QFont big = ProductName->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    ProductName->setFont(big);
    // Must come after the text and the larger font, since the label's size is computed from both.
    ProductName->adjustSize();
    Version = place<QLabel>(Panel1, "Version", 88, 44);
    Version->setText(QStringLiteral("Version ") + shell().version_text);
    Version->adjustSize();
    // The centred lines span the panel so their text stays centred in any language.
    Label1 = place<QLabel>(Panel1, "Label1", 4, 72, 273, 17);
    Label2 = place<QLabel>(Panel1, "Label2", 4, 90, 273, 17);
    Label3 = place<QLabel>(Panel1, "Label3", 4, 108, 273, 17);
    Copyright = place<QLabel>(Panel1, "Copyright", 4, 132, 273, 17);
    for (QLabel* line : {Label1, Label2, Label3, Copyright})
        line->setAlignment(Qt::AlignHCenter);
    OKButton = place<QPushButton>(this, "OKButton", 111, 180, 75, 25);
    OKButton->setText(QStringLiteral("OK"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    register_caption(Label1, 250);
    register_caption(Label2, 251);
    register_caption(Label3, 252);
    register_caption(Copyright, 253);
}

} // namespace tavlar
