/*
 * Checks the named data objects: lookup by name and type, event delivery, JSON conversion and
 * locking under concurrent use. Pair is the stored value, and makeObject wraps it together with
 * its JSON functions. Only the lookup test adds objects to the shared registry; the others work on
 * the object directly. The registry is emptied after each test, so the same name can be used
 * again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kemra/data_object.h"

namespace {

// Two fields that a torn copy would show as different.
struct Pair : kemra::JsonInterface {
    int a = 0;
    int b = 0;
    std::string text;
    Json::Value serialize() const override {
        Json::Value v;
        v["a"] = a;
        v["b"] = b;
        return v;
    }
    bool deserialize(const kemra::JsonRef& in) override {
        a = in.at("a").toInt();
        b = in.at("b").toInt();
        return true;
    }
};

using PairObject = kemra::CustomDataObject<Pair>;

// The object is not added to the registry here; a test that needs lookup must do that itself.
std::shared_ptr<PairObject> makeObject(const std::string& name) {
    return std::make_shared<PairObject>(
        name, Pair{}, [](const Pair& p) { return p.serialize(); },
        [](const kemra::JsonRef& in, Pair& p) { return p.deserialize(in); });
}

class DataObjectTest : public ::testing::Test {
protected:
    void TearDown() override { kemra::data::mgr().clear(); }
};

TEST_F(DataObjectTest, LookupByNameAndType) {
    EXPECT_EQ(kemra::d("pair"), nullptr);
    auto obj = makeObject("pair");
    ASSERT_TRUE(kemra::data::mgr().add(obj));
    EXPECT_FALSE(kemra::data::mgr().add(makeObject("pair")));
    EXPECT_FALSE(kemra::data::mgr().add(nullptr));
    EXPECT_EQ(kemra::d("pair"), obj);
    EXPECT_EQ(kemra::dataObject<Pair>("pair"), obj);
    // The name exists, but the stored type is Pair, so asking for int gives null instead of a
    // wrongly cast object.
    EXPECT_EQ(kemra::dataObject<int>("pair"), nullptr);
    EXPECT_TRUE(obj->hasJsonInterface());
    EXPECT_NE(obj->valueTypeName().find("Pair"), std::string::npos);
}

TEST_F(DataObjectTest, EventsReachConnectedHandlersInOrder) {
    auto obj = makeObject("pair");
    std::vector<std::string> seen;
    // The addresses of these variables serve as receiver identities; their values are not used.
    // Disconnecting receiverA must leave both connections of receiverB in place.
    int receiverA = 0, receiverB = 0;
    obj->connect(kemra::EVENT_VALUE_CHANGED, &receiverA, [&](kemra::Object& o, int e) {
        seen.push_back("A:" + o.name() + ":" + std::to_string(e));
    });
    obj->connect(513, &receiverB, [&](kemra::Object&, int) { seen.push_back("B513"); });
    obj->connect(kemra::EVENT_VALUE_CHANGED, &receiverB, [&](kemra::Object&, int) {
        seen.push_back("B");
    });
    obj->trigger(kemra::EVENT_VALUE_CHANGED);
    obj->disconnect(&receiverA);
    obj->trigger(kemra::EVENT_VALUE_CHANGED);
    // The first trigger reaches A and then B, the second only B. The handler for 513 stays silent
    // because that event is not triggered.
    EXPECT_EQ(seen, (std::vector<std::string>{"A:pair:512", "B", "B"}));
}

TEST_F(DataObjectTest, JsonGoesThroughTheGivenFunctions) {
    auto obj = makeObject("pair");
    Json::Value in;
    in["a"] = 3;
    in["b"] = 4;
    EXPECT_TRUE(obj->deserialize(kemra::JsonRef(in)));
    EXPECT_EQ(obj->get().a, 3);
    EXPECT_EQ(obj->serialize()["b"].asInt(), 4);

    // Without functions, reading JSON is refused and the value kept, while writing calls an empty
    // std::function, which throws.
    PairObject bare("bare", Pair{}, nullptr, nullptr);
    EXPECT_FALSE(bare.deserialize(kemra::JsonRef(in)));
    EXPECT_EQ(bare.get().a, 0);
    EXPECT_THROW(bare.serialize(), std::bad_function_call);
}

TEST_F(DataObjectTest, ConcurrentReadersNeverSeeATornValue) {
    auto obj = makeObject("pair");
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 1; i < 20000; ++i) {
            Pair p;
            // Both fields get the same number and the modifier keeps them equal, so a reader that
            // finds them different has seen a half-finished update.
            p.a = p.b = i;
            // Lengths run from 0 to 63, so the copies cover short and long strings.
            p.text = std::string(static_cast<size_t>(i % 64), 'x');
            obj->set(p);
        }
        // This ends the loops of the modifier and the reader, so both keep running for as long as
        // values are being set.
        stop = true;
    });
    std::thread modifier([&] {
        while (!stop) obj->modify([](Pair& p) { p.b = p.a; });
    });
    int torn = 0;
    while (!stop) {
        const Pair p = obj->get();
        if (p.a != p.b) ++torn;
    }
    writer.join();
    modifier.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace
