#include "ui/common/qt_translations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace tavlar {

namespace {

// Qt posts the language change to every window; deliver it now (only those
// events), so the dialogs speak the new language as soon as the switch returns.
void deliver_language_change() { QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange); }

} // namespace

bool install_qt_translations(uint8_t language) {
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (language != 0) {
        deliver_language_change();
        return true; // Qt's own texts are English
    }
    auto translator = std::make_unique<QTranslator>();
    // "qt_ru" pulls in qtbase_ru and the other modules' files of the same folder.
    if (!translator->load(QStringLiteral("qt_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        deliver_language_change();
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    deliver_language_change();
    return true;
}

} // namespace tavlar
