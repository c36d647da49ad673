#pragma once

#include <functional>

class QCoreApplication;
class QString;

namespace t6::panel {

enum class PanelLanguage { kChinese, kEnglish };

// Reads one environment variable; null when it is not set.
using EnvironmentReader = std::function<const char*(const char* name)>;

// The window's language from the desktop's first UI language, read as Qt reads it: the first entry
// of LANGUAGE, else LC_ALL, LC_MESSAGES, LANG. Chinese also when none is set or the locale is C or
// POSIX, since the window's own texts are Chinese.
PanelLanguage ChooseLanguage(const EnvironmentReader& environment);

// The language of this process's environment.
PanelLanguage EnvironmentLanguage();

// Installs the window's catalogue for the language and Qt's own texts in the same language, so
// that a message box never mixes two: Chinese ones from Qt's catalogue in qtTranslationsFolder,
// or from the window's own where that has none. Call once, after the application object exists.
void InstallTranslations(QCoreApplication& application, PanelLanguage language, const QString& qtTranslationsFolder);

// The same with the folder where Qt keeps its translations.
void InstallTranslations(QCoreApplication& application, PanelLanguage language);

}  // namespace t6::panel
