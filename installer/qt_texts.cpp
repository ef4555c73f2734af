#include "qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace installer {

void use_qt_texts(uint8_t language) {
    static QTranslator russian;
    QCoreApplication::removeTranslator(&russian);
    // Without the translation file (qt6-translations-l10n) the buttons stay in English.
    if (language == 0 && russian.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&russian);
}

} // namespace installer
