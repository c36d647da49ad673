/*
 * Checks which language ChooseLanguage picks for a table of environments. Each case's map stands
 * in for the environment: the lookup lambda handed to ChooseLanguage reads only that map and
 * returns null for a name it lacks. The cases show Chinese as the fallback (nothing set, C,
 * C.UTF-8, POSIX) and English for any other non-Chinese locale, with LANGUAGE taking precedence,
 * then LC_ALL, LC_MESSAGES and LANG.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "panel/app/language.h"

namespace t6::panel {
namespace {

struct LanguageCase {
  std::map<std::string, std::string> environment;
  PanelLanguage expected;
};

class ChooseLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ChooseLanguageTest, FollowsTheFirstUiLanguage) {
  const auto& environment = GetParam().environment;
  const PanelLanguage chosen = ChooseLanguage([&environment](const char* name) -> const char* {
    const auto found = environment.find(name);
    // The returned pointer points into the test parameter's map, which lives for the whole test.
    return found == environment.end() ? nullptr : found->second.c_str();
  });
  EXPECT_EQ(chosen, GetParam().expected);
}

// Short names keep each case of the table on one line.
constexpr auto kZh = PanelLanguage::kChinese;
constexpr auto kEn = PanelLanguage::kEnglish;

// An empty LANGUAGE is passed over, so fr_FR in LANG decides and gives English; LC_ALL=C.UTF-8
// outranks LANG=en_US and falls back to Chinese, as LANG=C does.
INSTANTIATE_TEST_SUITE_P(
    Environments, ChooseLanguageTest,
    ::testing::Values(LanguageCase{{}, kZh}, LanguageCase{{{"LANG", "C"}}, kZh}, LanguageCase{{{"LANG", "C.UTF-8"}}, kZh},
                      LanguageCase{{{"LANG", "POSIX"}}, kZh}, LanguageCase{{{"LANG", "zh_CN.UTF-8"}}, kZh},
                      LanguageCase{{{"LANG", "zh_TW.UTF-8"}}, kZh}, LanguageCase{{{"LANG", "en_US.UTF-8"}}, kEn},
                      LanguageCase{{{"LANG", "de_DE.UTF-8"}}, kEn},
                      // LANGUAGE comes first, and only its first entry counts.
                      LanguageCase{{{"LANGUAGE", "en_GB:zh_CN"}, {"LANG", "zh_CN.UTF-8"}}, kEn},
                      LanguageCase{{{"LANGUAGE", "zh_CN:en"}, {"LANG", "en_US.UTF-8"}}, kZh},
                      LanguageCase{{{"LANGUAGE", ""}, {"LANG", "fr_FR.UTF-8"}}, kEn},
                      // LC_ALL over LC_MESSAGES over LANG.
                      LanguageCase{{{"LC_ALL", "zh_CN.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "en_US.UTF-8"}}, kZh},
                      LanguageCase{{{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, kEn},
                      LanguageCase{{{"LC_ALL", "C.UTF-8"}, {"LANG", "en_US.UTF-8"}}, kZh}));

}  // namespace
}  // namespace t6::panel
