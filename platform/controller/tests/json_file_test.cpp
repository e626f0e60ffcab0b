#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "g3log/capture.h"
#include "kc/json_file.h"

namespace fs = std::filesystem;

namespace {

class JsonFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("lumvara_kc_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        m_oldRoot = kc::moduleRoot();
        kc::setModuleRoot(m_dir.string());
    }
    void TearDown() override {
        kc::setModuleRoot(m_oldRoot);
        fs::remove_all(m_dir);
    }
    void writeText(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
    }
    fs::path m_dir;
    std::string m_oldRoot;
};

TEST_F(JsonFileTest, PathOfMapsTheModuleBaseToTheRoot) {
    EXPECT_EQ(kc::pathOf("laser_weld_data", "weld_io_config", "json"),
              (m_dir / "laser_weld_data" / "weld_io_config.json").string());
    EXPECT_EQ(kc::pathOf("m", "o", "txt", "/other"), "/other/m/o.txt");
}

TEST_F(JsonFileTest, WriteThenReadRoundTrips) {
    const std::string path = kc::pathOf("mod", "obj", "json");
    Json::Value v;
    v["power"] = 3000;
    v["name"] = "LsData1";
    ASSERT_TRUE(kc::writeJson(path, v));
    EXPECT_EQ(kc::readJson(path), v);
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : fs::directory_iterator(fs::path(path).parent_path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(JsonFileTest, MissingEmptyOrCorruptFilesReadAsNull) {
    const std::string path = kc::pathOf("mod", "obj", "json");
    EXPECT_TRUE(kc::readJson(path).isNull());
    writeText(path, "");
    EXPECT_TRUE(kc::readJson(path).isNull());
    writeText(path, "{\"power\": 30");
    EXPECT_TRUE(kc::readJson(path).isNull());
    writeText(path, std::string(100000, '[') + std::string(100000, ']'));
    EXPECT_TRUE(kc::readJson(path).isNull());
}

TEST_F(JsonFileTest, FailedWriteIsLoggedAndKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    const std::string path = kc::pathOf("mod", "obj", "json");
    Json::Value old;
    old["v"] = 1;
    ASSERT_TRUE(kc::writeJson(path, old));
    ::chmod(fs::path(path).parent_path().c_str(), 0500);
    g3::CapturedLog log;
    Json::Value next;
    next["v"] = 2;
    EXPECT_FALSE(kc::writeJson(path, next));
    ::chmod(fs::path(path).parent_path().c_str(), 0700);
    EXPECT_TRUE(log.contains("kc::writeJson", g3::ERROR.value));
    EXPECT_EQ(kc::readJson(path), old);
}

TEST_F(JsonFileTest, WriteIntoAFileInPlaceOfAFolderFails) {
    writeText((m_dir / "blocker").string(), "x");
    g3::CapturedLog log;
    EXPECT_FALSE(kc::writeJson((m_dir / "blocker" / "obj.json").string(), Json::Value(1)));
    EXPECT_TRUE(log.contains("kc::writeJson", g3::ERROR.value));
}

}  // namespace
