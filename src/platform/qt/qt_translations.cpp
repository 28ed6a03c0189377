/*
 * Switches Qt's own texts by replacing the one translator kept here. The old one is removed first,
 * so a failed load leaves English.
 */
#include "platform/qt/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace nr4::qt {

bool useQtTranslations(Language language)
{
    // Qt does not own an installed translator, so it is held here and removed from the application
    // before it is destroyed.
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (language != Language::French)
        return true;
    auto translator = std::make_unique<QTranslator>();
    // qtbase holds the buttons and dialogs; "qt_fr" would pull in every module.
    if (!translator->load(QLocale(QLocale::French, QLocale::Canada), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

}  // namespace nr4::qt
