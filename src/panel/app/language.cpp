/*
 * Picks the panel's language from the locale environment variables and installs matching
 * translation catalogues. The first non-empty setting, in Qt's order, is cut to a bare language
 * code, which decides between Chinese and English. The catalogues are then loaded one by one, each
 * translator owned by the application and deleted at once if it fails to load or install.
 */
#include "panel/app/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdlib>
#include <string_view>

namespace t6::panel {

namespace {

// Where the build embeds the compiled catalogues.
constexpr char kCatalogueFolder[] = ":/t6panel/translations";

std::string_view FirstUiLanguage(const EnvironmentReader& environment) {
  // An empty LANGUAGE is skipped like an unset one; of "zh_CN:en" only "zh_CN" is taken.
  if (const char* languages = environment("LANGUAGE"); languages != nullptr && *languages != '\0') {
    const std::string_view list(languages);
    return list.substr(0, list.find(':'));
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = environment(name);
    if (value != nullptr && *value != '\0') return value;
  }
  // Nothing set gives an empty view, which ChooseLanguage treats as Chinese.
  return {};
}

// "zh", "zh_CN", "zh_TW.UTF-8", "zh-Hans": a language code ends at the first of these.
std::string_view LanguageCode(std::string_view locale) {
  // Without a separator find_first_of gives npos and substr keeps it whole: "en" stays "en",
  // "zh_TW.UTF-8" becomes "zh".
  return locale.substr(0, locale.find_first_of("_-.@"));
}

bool Install(QCoreApplication& application, const QString& name, const QString& folder) {
  // Parented to the application, so a translator that loads lives as long as the application does.
  auto* translator = new QTranslator(&application);
  if (!translator->load(name, folder) || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

}  // namespace

PanelLanguage ChooseLanguage(const EnvironmentReader& environment) {
  const std::string_view code = LanguageCode(FirstUiLanguage(environment));
  // "zh_CN" and "zh_TW" both cut to "zh"; "en_US" cuts to "en" and gives English.
  if (code.empty() || code == "C" || code == "POSIX" || code == "zh") return PanelLanguage::kChinese;
  return PanelLanguage::kEnglish;
}

PanelLanguage EnvironmentLanguage() {
  return ChooseLanguage([](const char* name) { return std::getenv(name); });
}

void InstallTranslations(QCoreApplication& application, PanelLanguage language, const QString& qtTranslationsFolder) {
  if (language == PanelLanguage::kEnglish) {
    Install(application, QStringLiteral("t6panel_en"), QString::fromLatin1(kCatalogueFolder));
    return;
  }
  // The window's texts are already Chinese; only Qt's own need a catalogue, Debian's when present.
  if (Install(application, QStringLiteral("qtbase_zh_CN"), qtTranslationsFolder)) return;
  Install(application, QStringLiteral("t6panel_zh_CN"), QString::fromLatin1(kCatalogueFolder));
}

void InstallTranslations(QCoreApplication& application, PanelLanguage language) {
  InstallTranslations(application, language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

}  // namespace t6::panel
