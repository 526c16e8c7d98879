#include "shell/window_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/ui_text.h"
#include "progress/progress_figures.h"

namespace pavek {

namespace {

UiLanguage g_language = UiLanguage::French;

QTranslator& windowTranslator() {
  static QTranslator translator;
  return translator;
}

QTranslator& qtTranslator() {
  static QTranslator translator;
  return translator;
}

// Qt's own French, for the buttons of its boxes and dialogs; its texts are English otherwise.
bool loadQtFrench(QTranslator& translator) {
  return translator.load(QStringLiteral("qtbase_fr"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
         translator.load(QStringLiteral("qtbase_fr"),
                         QStringLiteral("/usr/share/qt6/translations"));
}

}  // namespace

bool WindowLanguage::install(UiLanguage language) {
  QCoreApplication::removeTranslator(&windowTranslator());
  QCoreApplication::removeTranslator(&qtTranslator());
  g_language = language;
  // The texts of the layers below the window (the engine's messages, the end-of-job box) follow.
  setTextLanguage(language);
  if (language == UiLanguage::English) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    ProgressFigures::setLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // Carried in the resources, so the program and its tests find it wherever they run.
    if (!windowTranslator().load(QStringLiteral(":/pavek/translations/pavek_en.qm"))) return false;
    QCoreApplication::installTranslator(&windowTranslator());
    return true;
  }
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  ProgressFigures::setLocale(QLocale(QLocale::French, QLocale::France));
  if (loadQtFrench(qtTranslator())) QCoreApplication::installTranslator(&qtTranslator());
  return true;
}

UiLanguage WindowLanguage::current() {
  return g_language;
}

QString WindowLanguage::helpFolder() {
  return g_language == UiLanguage::English ? QStringLiteral(":/pavek/help/en/")
                                           : QStringLiteral(":/pavek/help/");
}

}  // namespace pavek
