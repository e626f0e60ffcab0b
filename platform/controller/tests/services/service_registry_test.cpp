/*
 * Checks the service registry, where RegServiceAPI stores a handler under a group and a name, and
 * sim::call or sim::execPluginCommand runs it. A plugin command is an array of {group: {service:
 * payload}} objects, and the reply mirrors that shape with each handler's answer in place of the
 * payload. Handlers receive an object holding just their own service name and payload. The
 * registry is shared between tests, so the fixture clears it around each one.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "tarnel_api/service.h"

namespace {

using tarnel_api::service::RegServiceAPI;
namespace sim = tarnel_api::service::sim;

class ServiceRegistryTest : public ::testing::Test {
  protected:
    void SetUp() override { sim::clear(); }
    void TearDown() override { sim::clear(); }
};

// Answers {"return": <what it got under its own name>}.
Json::Value echoAnswer(const std::string& service, const Json::Value& request) {
    Json::Value answer(Json::objectValue);
    // Indexing a const Json::Value gives null for a missing member and adds nothing to the
    // request.
    answer["return"] = request[service];
    return answer;
}

Json::Value parse(const std::string& text) {
    Json::Value value;
    // The jsoncpp stream operator throws on malformed text, so a mistyped literal fails the test
    // instead of comparing as null.
    std::istringstream(text) >> value;
    return value;
}

TEST_F(ServiceRegistryTest, KeepsRegistrationOrderAndReplacesInPlace) {
    int calls = 0;
    EXPECT_TRUE(RegServiceAPI("G", "a", [](const Json::Value&) { return Json::Value(1); }));
    EXPECT_TRUE(RegServiceAPI("G", "b", [](const Json::Value&) { return Json::Value(2); }));
    // The same service name in another group is a separate entry and does not replace G/a.
    EXPECT_TRUE(RegServiceAPI("H", "a", [](const Json::Value&) { return Json::Value(3); }));
    // This replaces the first handler but keeps its slot: G/a stays at the front of the list and
    // now answers 4 instead of 1.
    EXPECT_TRUE(RegServiceAPI("G", "a", [&calls](const Json::Value&) {
        ++calls;
        return Json::Value(4);
    }));

    const std::vector<std::pair<std::string, std::string>> expected{
        {"G", "a"}, {"G", "b"}, {"H", "a"}};
    EXPECT_EQ(sim::services(), expected);
    Json::Value answer;
    ASSERT_TRUE(sim::call("G", "a", Json::Value(), answer));
    EXPECT_EQ(answer, Json::Value(4));
    EXPECT_EQ(calls, 1);
}

TEST_F(ServiceRegistryTest, RefusesEmptyNamesAndHandlers) {
    const auto handler = [](const Json::Value&) { return Json::Value(); };
    EXPECT_FALSE(RegServiceAPI("", "a", handler));
    EXPECT_FALSE(RegServiceAPI("G", "", handler));
    EXPECT_FALSE(RegServiceAPI("G", "a", nullptr));
    EXPECT_TRUE(sim::services().empty());
}

TEST_F(ServiceRegistryTest, UnknownServiceIsNotCalled) {
    // Filled beforehand so that a write to answer by the failed call would be noticed.
    Json::Value answer = "untouched";
    EXPECT_FALSE(sim::call("G", "missing", Json::Value(), answer));
    EXPECT_EQ(answer, Json::Value("untouched"));
}

TEST_F(ServiceRegistryTest, PendantCommandGetsTheControllerReplyShape) {
    Json::Value seen;
    RegServiceAPI("Lumvara", "set_x", [&seen](const Json::Value& request) {
        seen = request;
        return echoAnswer("set_x", request);
    });

    const Json::Value reply = sim::execPluginCommand(parse(R"([{"Lumvara": {"set_x": 7}}])"));

    EXPECT_EQ(seen, parse(R"({"set_x": 7})"));
    EXPECT_EQ(reply, parse(R"([{"Lumvara": {"set_x": {"return": 7}}}])"));
}

TEST_F(ServiceRegistryTest, EachServiceSeesOnlyItsOwnPayload) {
    std::vector<Json::Value> seen;
    for (const char* name : {"a", "b"}) {
        // The name is captured by value because the loop variable changes before the handlers run;
        // the literal it points to outlives them.
        RegServiceAPI("G", name, [&seen, name](const Json::Value& request) {
            seen.push_back(request);
            return echoAnswer(name, request);
        });
    }

    const Json::Value reply = sim::execPluginCommand(parse(R"([{"G": {"a": 1, "b": 2}}])"));

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], parse(R"({"a": 1})"));
    EXPECT_EQ(seen[1], parse(R"({"b": 2})"));
    EXPECT_EQ(reply, parse(R"([{"G": {"a": {"return": 1}, "b": {"return": 2}}}])"));
}

TEST_F(ServiceRegistryTest, UnknownAndMalformedPartsAreSkipped) {
    RegServiceAPI("G", "a", [](const Json::Value& r) { return echoAnswer("a", r); });
    struct Case {
        const char* command;
        const char* reply;
    };
    // Parts that match no service vanish from the reply, and a group left without answers gives no
    // entry at all. In the last case "nope" is dropped while "a" beside it still answers 2, and
    // the second G object gets its own reply entry instead of being merged into the first.
    const Case cases[] = {
        {R"({"G": {"a": 1}})", "[]"},  // not an array
        {"[]", "[]"},
        {R"([1, "x", null, []])", "[]"},
        {R"([{"G": 5}])", "[]"},
        {R"([{"G": {"nope": 1}}])", "[]"},
        {R"([{"Other": {"a": 1}}])", "[]"},
        {R"([{"G": {"nope": 1, "a": 2}}, {"G": {"a": 3}}])",
         R"([{"G": {"a": {"return": 2}}}, {"G": {"a": {"return": 3}}}])"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sim::execPluginCommand(parse(c.command)), parse(c.reply)) << c.command;
    }
}

}  // namespace
