/*
 * Exercises a file tree held in memory, both the one built into the program and small ones built
 * by hand. The built-in tree is reached through one shared accessor, and its listings, path errors
 * and file bytes are compared with fixed tables and with the source files on disk. The hand-built
 * trees are filled first and then listed and opened, which shows how missing parents appear and
 * which additions are refused. Errors travel as std::system_error, so a helper turns a throwing
 * call into an error code that a test can compare.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <future>
#include <sstream>
#include <system_error>
#include <vector>

#include "config/embedded_fs.h"

namespace {

using config::DirEntry;
using config::EmbeddedFs;

// Folds name, kind and order into plain strings, so one comparison covers all three: a file a
// followed by a directory b gives {"a", "b/"}.
std::vector<std::string> describe(const std::vector<DirEntry>& entries) {
    std::vector<std::string> out;
    for (const DirEntry& e : entries)
        out.push_back(e.name + (e.isFile ? "" : "/"));
    return out;
}

// The error code of `action`, or no error when it did not throw.
template <typename Action>
std::error_code errorOf(Action action) {
    // Only std::system_error is turned into a code; another exception type leaves the helper and
    // fails the test.
    try {
        action();
    } catch (const std::system_error& e) {
        return e.code();
    }
    return {};
}

const EmbeddedFs& tree() {
    return cmrc_config::filesystem_instance();
}

TEST(EmbeddedFsTest, NormalizeDropsOuterSlashesAndRuns) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},     {"/", ""},       {"//", ""},           {"a", "a"},
        {"/a/", "a"}, {"a//b", "a/b"}, {"//a///b//", "a/b"}, {"a/b/c", "a/b/c"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EmbeddedFs::normalize(in), out) << in;
}

TEST(EmbeddedFsTest, ListsDirectoriesInNameOrder) {
    const std::vector<std::string> logs{"run_log.json", "user_log.json"};
    // Rows that differ only in outer or doubled slashes must give the same listing, so list has to
    // normalize its argument itself.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {"cmrc_config/"}},
        {"/", {"cmrc_config/"}},
        {"cmrc_config", {"conf_data/"}},
        {"/cmrc_config/", {"conf_data/"}},
        {"cmrc_config/conf_data/", {"user_log/", "user_log_en/"}},
        {"cmrc_config/conf_data/user_log", logs},
        {"//cmrc_config//conf_data//user_log//", logs},
        {"/cmrc_config/conf_data/user_log_en/", logs},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(describe(tree().list(path)), expected) << path;
    }
}

TEST(EmbeddedFsTest, PathErrorsUseTheGenericCategory) {
    struct Case {
        bool open;
        const char* path;
        int error;
    };
    // Names such as cmrc_config/conf and user_logrun_log.json catch a lookup that matches on a
    // bare prefix or joins directory and file without the slash.
    const Case cases[] = {
        {false, "absent", ENOENT},
        {false, "cmrc_config/conf", ENOENT},
        {false, "cmrc_config/conf_data/user_logrun_log.json", ENOENT},
        {false, "cmrc_config/conf_data/user_log/run_log.json", ENOTDIR},
        {false, "/cmrc_config/conf_data/user_log/run_log.json/", ENOTDIR},
        {true, "", ENOENT},
        {true, "cmrc_config", ENOENT},
        {true, "cmrc_config/conf_data/user_log/", ENOENT},
        {true, "cmrc_config/conf_data/user_log/absent.json", ENOENT},
        {true, "cmrc_config/conf_data/user_logrun_log.json", ENOENT},
    };
    for (const Case& c : cases) {
        const std::error_code code = errorOf([&] {
            if (c.open) {
                tree().open(c.path);
            } else {
                tree().list(c.path);
            }
        });
        // Two error codes are equal only when value and category both match, so ENOENT in the
        // system category would fail here.
        EXPECT_EQ(code, std::error_code(c.error, std::generic_category()))
            << (c.open ? "open " : "list ") << c.path << ": " << code.message();
    }
}

TEST(EmbeddedFsTest, EmbeddedBytesEqualTheSourceFiles) {
    for (const char* rel : {"user_log/run_log.json", "user_log/user_log.json",
                            "user_log_en/run_log.json", "user_log_en/user_log.json"}) {
        std::ifstream file(std::string(CONF_DATA_DIR) + "/" + rel, std::ios::binary);
        // Stops at a source file that cannot be opened, as the comparison below would have nothing
        // valid to compare with.
        ASSERT_TRUE(file) << rel;
        std::ostringstream source;
        source << file.rdbuf();
        // The leading, doubled and trailing slashes are deliberate: open must accept a file path
        // in this form too.
        const std::string path = std::string("/cmrc_config//conf_data/") + rel + "/";
        EXPECT_EQ(tree().open(path), source.str()) << rel;
    }
}

TEST(EmbeddedFsTest, OneSharedTreeAcrossThreads) {
    std::vector<std::future<const EmbeddedFs*>> users;
    for (int i = 0; i < 4; ++i) {
        // The async policy forces a thread of its own; a deferred call would run inside get() on
        // the test's thread and prove nothing about sharing.
        users.push_back(std::async(std::launch::async, [] { return &tree(); }));
    }
    for (auto& user : users)
        EXPECT_EQ(user.get(), &tree());
}

TEST(EmbeddedFsTest, BuiltTreeMakesParentsAndKeepsEmptyFiles) {
    EmbeddedFs fs;
    // Added out of name order and with the parents b and deep never created explicitly, so the
    // listings below show sorting and implicit directories. B sorts before deep because upper case
    // comes first in byte order.
    fs.addFile("/b/deep/x", "xx");
    fs.addFile("b/B", "");
    fs.addFile("a", "A");
    EXPECT_EQ(describe(fs.list("")), (std::vector<std::string>{"a", "b/"}));
    EXPECT_EQ(describe(fs.list("b")), (std::vector<std::string>{"B", "deep/"}));
    EXPECT_EQ(fs.open("b/B"), "");
    EXPECT_EQ(fs.open("/b//deep/x"), "xx");
}

TEST(EmbeddedFsTest, BuildRefusesDuplicatesAndFilesUnderFiles) {
    EmbeddedFs fs;
    fs.addFile("a/f", "1");
    // Comparing with std::errc tests the portable condition, so the category is not pinned down
    // here.
    EXPECT_EQ(errorOf([&] { fs.addFile("a/f", "2"); }), std::errc::file_exists);
    EXPECT_EQ(errorOf([&] { fs.addFile("a/f/g", "2"); }), std::errc::not_a_directory);
    // A lone slash normalizes to the root, which exists already.
    EXPECT_EQ(errorOf([&] { fs.addFile("/", "2"); }), std::errc::file_exists);
    // The refused additions must leave the first content and the listing as they were.
    EXPECT_EQ(fs.open("a/f"), "1");
    EXPECT_EQ(describe(fs.list("a")), std::vector<std::string>{"f"});
}

}  // namespace
