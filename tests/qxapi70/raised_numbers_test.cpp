// Every message number the kit raises has an English text in the catalog
// that the build makes: the table kept beside the catalog lists the numbers,
// and the sources raise none that the table lacks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "catalog_files.h"
#include "qx/api/session_config.h"
#include "qx/qxfree.h"

namespace {

// No user settings and no catalog path: the catalog beside the libraries
// answers, in English.
class ShippedCatalog : public ::testing::Environment {
 public:
  void SetUp() override {
    registry_ = new qxtest::TempDir();
    setenv("QXREGISTRYDIR", registry_->path().c_str(), 1);
    unsetenv("QXCATALOGPATH");
  }
  void TearDown() override { delete registry_; }

 private:
  qxtest::TempDir *registry_ = nullptr;
};
const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new ShippedCatalog);

std::string ReadFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::set<int32_t> TableNumbers() {
  std::set<int32_t> numbers;
  std::istringstream table(ReadFile(std::string(QX_SOURCE_DIR) + "/utl/catalog/qxsystem_raised.txt"));
  std::string line;
  while (std::getline(table, line))
    if (!line.empty() && line[0] != '#') numbers.insert(std::stoi(line));
  return numbers;
}

// The numbers the sources raise, with a file naming each: message
// constants, time-out numbers, literal numbers handed to the status
// helpers, and the time-out column of the entry-point table. Each form is
// looked for by a plain search, and only the text after a hit goes through
// its pattern.
std::map<int32_t, std::string> RaisedInSources() {
  struct Form {
    const char *hit;
    std::regex pattern;  // matched at the hit; group 1 is the number
  };
  const Form forms[] = {
      {"constexpr int32_t k", std::regex(R"(constexpr int32_t k(?:Msg\w*|\w*TimeoutError)\s*=\s*(\d+)\s*;)")},
      {"AppendStatus(", std::regex(R"(AppendStatus\([^,()]+,\s*QX_MSG_\w+,\s*(\d+))")},
      {"Fail(status", std::regex(R"(Fail\(status\s*,\s*(\d+))")},
      {"Refuse(status", std::regex(R"(Refuse\(status\s*,\s*(\d+))")},
      {"RefuseNumber(status", std::regex(R"(RefuseNumber\(status\s*,\s*(\d+))")},
      {"EveryItem(", std::regex(R"(EveryItem\(\s*\w+\s*,\s*(\d+))")},
      {"WalkList(", std::regex(R"(WalkList\(\s*\w+\s*,\s*(\d+))")},
      {"\nQX_ENTRY(", std::regex(R"(\nQX_ENTRY\((?:[^,\n]*,){8}\s*(\d+)\s*,)")},
  };
  std::map<int32_t, std::string> raised;
  for (const char *dir : {"api", "utl", "common", "genutil", "xmlutil", "jni"}) {
    std::filesystem::path root = std::filesystem::path(QX_SOURCE_DIR) / dir;
    if (!std::filesystem::exists(root)) continue;
    for (const auto &file : std::filesystem::recursive_directory_iterator(root)) {
      std::string ext = file.path().extension().string();
      if (!file.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".c" && ext != ".def")) continue;
      const std::string text = ReadFile(file.path());
      for (const Form &form : forms) {
        for (size_t at = text.find(form.hit); at != std::string::npos; at = text.find(form.hit, at + 1)) {
          std::string snippet = text.substr(at, 240);
          std::smatch match;
          if (!std::regex_search(snippet, match, form.pattern, std::regex_constants::match_continuous)) continue;
          int32_t number = std::stoi(match[1].str());
          if (number != 0) raised.emplace(number, file.path().lexically_relative(QX_SOURCE_DIR).string());
        }
      }
    }
  }
  return raised;
}

TEST(RaisedNumbers, TheTableHoldsEveryNumberTheSourcesRaise) {
  const std::set<int32_t> table = TableNumbers();
  const std::map<int32_t, std::string> raised = RaisedInSources();
  EXPECT_GT(raised.size(), 100u) << "the source scan found too little";
  for (const auto &[number, file] : raised)
    EXPECT_TRUE(table.count(number)) << number << " is raised in " << file << " but not in the table";
}

TEST(RaisedNumbers, EveryNumberOfTheTableHasAnEnglishText) {
  const std::set<int32_t> table = TableNumbers();
  ASSERT_FALSE(table.empty());
  for (int32_t number : table) {
    char *text = QXGetTextForErrorMessage(number);
    ASSERT_NE(text, nullptr);
    std::string got = text;
    QXHeapFree(text);
    EXPECT_FALSE(got.empty()) << number;
    EXPECT_EQ(got.find("Message not in catalog"), std::string::npos) << number;
    EXPECT_EQ(got.find("Cannot open catalog"), std::string::npos) << number;
  }
  // The call driver's network errors, which a stopped server gives.
  char *text = QXGetTextForErrorMessage(91);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "The call to the server failed");
  QXHeapFree(text);
}

}  // namespace
