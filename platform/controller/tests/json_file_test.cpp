/*
 * Checks how JSON data files are located, read, parsed and written. Each test gets its own folder,
 * set as the module root, so that kc::pathOf leads into it. Reading gives null for whatever cannot
 * be used, and the captured log tells the reason. Writing is checked to be all or nothing: a
 * failed or refused write must leave the old file readable and no temporary file beside it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "g3log/capture.h"
#include "kc/file_text.h"
#include "kc/json_file.h"

namespace fs = std::filesystem;

namespace {

class JsonFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep test runs that happen at the same time out of each
        // other's folders.
        m_dir = fs::temp_directory_path() /
                ("lumvara_kc_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier process with the same id would otherwise bring old files
        // into the test.
        fs::remove_all(m_dir);
        // The root is shared by the whole process, so the old one is saved before it is replaced
        // and put back in TearDown.
        m_oldRoot = kc::moduleRoot();
        kc::setModuleRoot(m_dir.string());
    }
    void TearDown() override {
        kc::setModuleRoot(m_oldRoot);
        fs::remove_all(m_dir);
    }
    void writeText(const std::string& path, const std::string& text) {
        // An ofstream does not create folders, and without them the write would fail silently.
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
    }
    fs::path m_dir;
    std::string m_oldRoot;
};

TEST_F(JsonFileTest, PathOfMapsTheModuleBaseToTheRoot) {
    EXPECT_EQ(kc::pathOf("laser_weld_data", "weld_io_config", "json"),
              (m_dir / "laser_weld_data" / "weld_io_config.json").string());
    // A base given as the fourth argument is used in place of the module root.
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
    // Brackets this deep could exhaust the stack of a recursive parser; the result must be null
    // and not a crash.
    writeText(path, std::string(100000, '[') + std::string(100000, ']'));
    EXPECT_TRUE(kc::readJson(path).isNull());
}

// Things found where a data file should be: read as missing, never waited on or read whole.
TEST_F(JsonFileTest, OnlyRegularFilesUpToTheLimitAreRead) {
    fs::create_directories(m_dir);
    // Opening a fifo for reading normally waits for a writer, and /dev/zero has no end, so the
    // type must be known before the content is read. The link shows that the target counts, not
    // the link itself. The large file is valid JSON, but its two brackets put it two bytes over
    // the limit.
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* reason;
    } cases[] = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
        {"device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         "not a regular file"},
        {"folder", [](const std::string& p) { fs::create_directory(p); }, "not a regular file"},
        {"large",
         [](const std::string& p) {
             std::ofstream(p) << "[" << std::string(kc::MAX_FILE_BYTES, ' ') << "]";
         },
         "larger than 4 MiB"},
    };
    for (const auto& c : cases) {
        const std::string path = (m_dir / c.name).string();
        c.make(path);
        // A new capture for each case keeps a message of an earlier case from satisfying the
        // check.
        g3::CapturedLog log;
        EXPECT_TRUE(kc::readJson(path).isNull()) << c.name;
        EXPECT_TRUE(
            log.contains("kc::readJson " + path + " cannot be read: " + c.reason, g3::WARN.value))
            << c.name;
        std::string text;
        std::string error;
        EXPECT_EQ(kc::readFileText(path, text, error), kc::FileRead::Refused) << c.name;
        EXPECT_EQ(error, c.reason);
    }
    std::string text;
    std::string error;
    // A missing file is told apart from a refused one, although readJson turns both into null.
    EXPECT_EQ(kc::readFileText((m_dir / "none").string(), text, error), kc::FileRead::Missing);
    writeText((m_dir / "small").string(), "12345");
    // The limit is inclusive: five bytes pass with a limit of 5 and are refused with 4.
    EXPECT_EQ(kc::readFileText((m_dir / "small").string(), text, error, 5), kc::FileRead::Read);
    EXPECT_EQ(text, "12345");
    EXPECT_EQ(kc::readFileText((m_dir / "small").string(), text, error, 4), kc::FileRead::Refused);
    EXPECT_EQ(error, "larger than 4 bytes");
}

TEST_F(JsonFileTest, NestingIsRefusedBeyondTheLimitAtItsPosition) {
    // A depth of 2 gives "[[]]".
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    Json::Value value;
    std::string error;
    EXPECT_TRUE(kc::parseJsonText(nested(kc::MAX_JSON_DEPTH), value, error)) << error;
    // Brackets inside texts and comments do not count.
    const std::string quoted = "{\"a\": \"" + std::string(300, '[') + "\\\"\"} // " +
                               std::string(300, '{') + "\n/* " + std::string(300, '[') + " */";
    EXPECT_TRUE(kc::parseJsonText(quoted, value, error)) << error;
    EXPECT_EQ(value["a"].asString(), std::string(300, '[') + "\"");

    EXPECT_FALSE(kc::parseJsonText("{\"a\":\n  " + nested(1001), value, error));
    EXPECT_EQ(error, "Line 2, Column " + std::to_string(2 + kc::MAX_JSON_DEPTH) +
                         ": nested deeper than 256 levels");
    EXPECT_FALSE(kc::parseJsonText("{\"a\": 1,\n \"b\" 2}", value, error));
    // Column 6 is the 2, the place where the colon was expected.
    EXPECT_EQ(error, "Line 2, Column 6: Missing ':' after object member name");

    const std::string path = kc::pathOf("mod", "deep", "json");
    writeText(path, nested(1001));
    g3::CapturedLog log;
    EXPECT_TRUE(kc::readJson(path).isNull());
    EXPECT_TRUE(log.contains("nested deeper than 256 levels", g3::WARN.value));
}

// A value followed by anything but white space or comments is not that value.
TEST_F(JsonFileTest, TextAfterTheValueIsRefused) {
    struct Case {
        const char* text;
        bool valid;
    };
    // A second value, a stray bracket or a bare word after the value makes the whole text invalid,
    // as does an object that is not closed.
    const Case cases[] = {
        {"{} x", false},    {"{\"a\": 1} {\"a\": 2}", false},
        {"[1] ]", false},   {"\"TRUE\" x", false},
        {"7 8", false},     {"{\"a\": 1", false},
        {"{} \n\t ", true}, {"{} // note\n/* more */", true},
    };
    for (const Case& c : cases) {
        Json::Value value;
        std::string error;
        EXPECT_EQ(kc::parseJsonText(c.text, value, error), c.valid) << c.text << ": " << error;
    }
    const std::string path = kc::pathOf("mod", "extra", "json");
    writeText(path, "{\"a\": 1} x");
    g3::CapturedLog log;
    EXPECT_TRUE(kc::readJson(path).isNull());
    EXPECT_TRUE(log.contains("not valid JSON", g3::WARN.value));
}

TEST_F(JsonFileTest, FailedWriteIsLoggedAndKeepsTheOldFile) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    const std::string path = kc::pathOf("mod", "obj", "json");
    Json::Value old;
    old["v"] = 1;
    // This write has to come first, as it creates the folder whose write permission is then taken
    // away.
    ASSERT_TRUE(kc::writeJson(path, old));
    ::chmod(fs::path(path).parent_path().c_str(), 0500);
    g3::CapturedLog log;
    Json::Value next;
    next["v"] = 2;
    // An ASSERT here could leave the test before the permission is restored, and TearDown could
    // then not delete the folder.
    EXPECT_FALSE(kc::writeJson(path, next));
    ::chmod(fs::path(path).parent_path().c_str(), 0700);
    EXPECT_TRUE(log.contains("kc::writeJson", g3::ERROR.value));
    EXPECT_EQ(kc::readJson(path), old);
}

// Text other than ASCII is written as UTF-8, as it came, and reads back the same.
TEST_F(JsonFileTest, TextIsWrittenAsUtf8) {
    const std::string path = kc::pathOf("mod", "obj", "json");
    // The texts contain UTF-8 sequences of two, three and four bytes, and the last one also has
    // quotes that JSON must escape.
    const std::string texts[] = {"\xC3\xA9t\xC3\xA9", "\xE7\x84\x8A\xE6\x8E\xA5",
                                 "\xF0\x9F\x94\xA5 and a \"quote\""};
    for (const std::string& text : texts) {
        Json::Value v;
        v["Tips"] = text;
        ASSERT_TRUE(kc::writeJson(path, v)) << text;
        std::ifstream in(path, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(written.find("\\u"), std::string::npos) << written;
        // Only the first four bytes are looked for, because the quotes in the last text are
        // escaped in the file and the full text would not be found.
        EXPECT_NE(written.find(text.substr(0, 4)), std::string::npos) << written;
        EXPECT_EQ(kc::readJson(path), v) << text;
    }
}

// What the reader would refuse is not written: the old file stays as it was.
TEST_F(JsonFileTest, AValueTheReaderWouldRefuseIsNotWritten) {
    const std::string path = kc::pathOf("mod", "obj", "json");
    Json::Value old;
    old["v"] = 1;
    ASSERT_TRUE(kc::writeJson(path, old));
    // Each round wraps the value in one more array, so a depth of 3 gives [[[]]].
    const auto nested = [](int depth) {
        Json::Value v(Json::arrayValue);
        for (int i = 1; i < depth; ++i) {
            Json::Value outer(Json::arrayValue);
            outer.append(v);
            v = outer;
        }
        return v;
    };
    struct Case {
        Json::Value value;
        std::string reason;
    };
    // The string alone has the maximum size, so its quotes push the file over it. The arrays are
    // one level too deep.
    const Case cases[] = {
        {Json::Value(std::string(kc::MAX_FILE_BYTES, 'x')), "larger than 4 MiB"},
        {nested(kc::MAX_JSON_DEPTH + 1), "nested deeper than 256 levels"},
    };
    for (const Case& c : cases) {
        g3::CapturedLog log;
        EXPECT_FALSE(kc::writeJson(path, c.value)) << c.reason;
        EXPECT_TRUE(log.contains("kc::writeJson " + path + " refused, it would not read back: ",
                                 g3::ERROR.value))
            << c.reason;
        EXPECT_TRUE(log.contains(c.reason)) << c.reason;
        EXPECT_EQ(kc::readJson(path), old) << c.reason;
        // The one entry is the old file, so a refused write leaves nothing else in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), {}), 1);
    }
    // Just at the limits, it is written.
    const std::string text = kc::jsonSerialize(Json::Value(""));
    EXPECT_TRUE(
        kc::writeJson(path, Json::Value(std::string(kc::MAX_FILE_BYTES - text.size(), 'x'))));
    EXPECT_EQ(fs::file_size(path), kc::MAX_FILE_BYTES);
    EXPECT_TRUE(kc::writeJson(path, nested(kc::MAX_JSON_DEPTH)));
    EXPECT_EQ(kc::readJson(path), nested(kc::MAX_JSON_DEPTH));
}

TEST_F(JsonFileTest, WriteIntoAFileInPlaceOfAFolderFails) {
    // A regular file stands where the folder would have to be, so the folder cannot be created and
    // the write must fail with a logged error.
    writeText((m_dir / "blocker").string(), "x");
    g3::CapturedLog log;
    EXPECT_FALSE(kc::writeJson((m_dir / "blocker" / "obj.json").string(), Json::Value(1)));
    EXPECT_TRUE(log.contains("kc::writeJson", g3::ERROR.value));
}

}  // namespace
