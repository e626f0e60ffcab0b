/*
 * Tests kx::Module's binding of data objects to JSON files, the creation of modules by name and
 * the registry of function objects. The fixture points the module root at a temporary directory
 * and creates one module there, so the file tests can write a file, bind an object to it and
 * compare both sides. The function object test needs no module and registers with a null owner.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "kc/json_file.h"
#include "kemra/data_object.h"
#include "kemra/fobj.h"
#include "kx/module.h"

namespace {

struct Counter {
    int value = 0;
    Json::Value serialize() const { return Json::Value(value); }
    bool deserialize(const kemra::JsonRef& in) {
        // An absent or null value would become -1, a number that none of these tests expects, so
        // it would show up as a failure.
        value = in.toInt(-1);
        return true;
    }
};

class TestModule : public kx::Module {};

class ModuleFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's files;
        // the directory is removed first in case an earlier run left one.
        m_root = std::filesystem::temp_directory_path() /
                 ("runner_module_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_root);
        kc::setModuleRoot(m_root.string());
        kemra::moduleCreator().insert({"bind_test", [] { return new TestModule; }});
        m_module = dynamic_cast<TestModule*>(kemra::entry::createModule("bind_test"));
        // A fatal failure in SetUp skips the test body, so the tests can use m_module without
        // checking it.
        ASSERT_NE(m_module, nullptr);
    }
    void TearDown() override {
        // This ends the life of m_module, so the modules go before the directory that holds their
        // files.
        kemra::entry::destroyModules();
        std::filesystem::remove_all(m_root);
    }

    std::filesystem::path m_root;
    TestModule* m_module = nullptr;
};

TEST_F(ModuleFiles, BindDataLoadsTheFileAndSavesOnEveryChange) {
    const std::string path = kc::pathOf("bind_test", "counter", "json");
    // The file has to exist before bindData, which loads it: the counter goes from its default 0
    // to 7.
    ASSERT_TRUE(kc::writeJson(path, Json::Value(7)));
    auto counter = std::make_shared<kemra::StandardDataObject<Counter>>("counter");
    ASSERT_TRUE(m_module->bindData(counter, true, true));
    EXPECT_EQ(counter->get().value, 7);

    counter->set(Counter{9});
    // The file is compared only after this event; the test makes no claim about set() alone.
    counter->trigger(kemra::EVENT_VALUE_CHANGED);
    EXPECT_EQ(kc::readJson(path).asInt(), 9);
    EXPECT_EQ(m_module->adoptedObjects().size(), 1u);
}

TEST_F(ModuleFiles, EmptyFileKeepsTheValueAndUnboundObjectsWriteNothing) {
    const std::string path = kc::pathOf("bind_test", "counter", "json");
    ASSERT_TRUE(kc::writeJson(path, Json::Value(Json::objectValue)));
    auto counter = std::make_shared<kemra::StandardDataObject<Counter>>("counter", Counter{3});
    ASSERT_TRUE(m_module->bindData(counter, true, false));
    // The empty object in the file is not taken for a value, so the initial 3 stays.
    EXPECT_EQ(counter->get().value, 3);

    auto plain = std::make_shared<kemra::StandardDataObject<Counter>>("plain");
    ASSERT_TRUE(m_module->bindData(plain, false, false));
    plain->trigger(kemra::EVENT_VALUE_CHANGED);
    EXPECT_FALSE(std::filesystem::exists(kc::pathOf("bind_test", "plain", "json")));
}

TEST_F(ModuleFiles, ModulesAreCreatedOnceAndNamed) {
    // Asking again for an existing module returns the same instance, not a second one.
    EXPECT_EQ(kemra::entry::createModule("bind_test"), m_module);
    EXPECT_EQ(kemra::entry::createModule("no_such_module"), nullptr);
    EXPECT_EQ(kemra::entry::module("bind_test"), m_module);
    EXPECT_EQ(m_module->name("x"), "bind_test.x");
}

TEST(FunctionObjects, AreFoundByNameAndExactType) {
    using Fn = std::function<int(int)>;
    auto object = std::make_shared<kemra::FuncObject<Fn>>(
        "fobj_test.twice", std::make_shared<Fn>([](int v) { return 2 * v; }));
    ASSERT_TRUE(kemra::registerFobj(nullptr, "fobj_test.twice", object, false));
    auto other = std::make_shared<kemra::FuncObject<Fn>>(
        "fobj_test.twice", std::make_shared<Fn>([](int v) { return 3 * v; }));
    // A taken name is refused while the last argument is false; with true, below, the new object
    // replaces the old and 4 gives 12 instead of 8.
    EXPECT_FALSE(kemra::registerFobj(nullptr, "fobj_test.twice", other, false));

    auto found = kemra::fobj<Fn>("fobj_test.twice");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ((*found)(4), 8);
    // The signature must match exactly, even though int(int) could be converted to long(int).
    EXPECT_EQ(kemra::fobj<std::function<long(int)>>("fobj_test.twice"), nullptr);
    EXPECT_TRUE(kemra::registerFobj(nullptr, "fobj_test.twice", other, true));
    EXPECT_EQ((*kemra::fobj<Fn>("fobj_test.twice"))(4), 12);
    // Removes what was registered with the null owner; otherwise the first registration would be
    // refused if the test were repeated in this process.
    kemra::unregisterFobjs(nullptr);
    EXPECT_EQ(kemra::fobj<Fn>("fobj_test.twice"), nullptr);
}

}  // namespace
