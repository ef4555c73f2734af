// The viewer program.
#include "startup.h"

#include <QApplication>
#include <QFont>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavlar"));
    // The design font is 8 points; the windows are laid out for it.
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
    tavlar::startup_options options;
    options.arguments = QApplication::arguments().mid(1);
    tavlar::tavlar_application program(options);
    return program.run();
}
