#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kc/command.h"
#include "kemra/plain_data_object.h"
#include "kx/sdk.h"

namespace {

namespace sim = kx::sdk::sim;
using kemra::CommandObject;
using kemra::Result;

class SdkCommandTest : public ::testing::Test {
  protected:
    void SetUp() override { sim::clear(); }
    void TearDown() override { sim::clear(); }

    // Registers `name` with the generic parser and a procedure that records its input.
    void registerEcho(const std::string& name) {
        // The parser alone is not enough: a name without a procedure is answered like an unknown
        // command, with code -1.
        kx::sdk::registerCip(name, kx::sdk::reg::cip<Json::Value>());
        kc::registerCommand(&m_module, name, [this](CommandObject* command) {
            ++m_runs;
            auto kept = std::dynamic_pointer_cast<kemra::TDataObject<Json::Value>>(
                command->data().get("_input"));
            m_input = kept ? kept->get() : Json::Value("<none>");
            return Result(0);
        });
    }

    kemra::Module m_module;
    std::atomic<int> m_runs{0};
    Json::Value m_input;
};

TEST_F(SdkCommandTest, GenericParserKeepsTheInputForTheProcedure) {
    registerEcho("m.echo");
    Json::Value input(Json::objectValue);
    input["enable"] = true;

    const sim::Call call = sim::call("m.echo", input);

    ASSERT_NE(call.command, nullptr);
    EXPECT_TRUE(call.result.ok());
    EXPECT_EQ(call.result.code(), 0);
    EXPECT_EQ(m_runs, 1);
    EXPECT_EQ(m_input, input);
}

TEST_F(SdkCommandTest, FailedParserAnswersItsErrorAndTheProcedureDoesNotRun) {
    // This parser refuses any input. Its Result sets the ok flag and the code separately, and both
    // must reach the caller unchanged.
    kx::sdk::registerCip("m.strict",
                         [](CommandObject*, const Json::Value&) { return Result(false, -1); });
    kc::registerCommand(&m_module, "m.strict", [this](CommandObject*) {
        ++m_runs;
        return Result(0);
    });

    const sim::Call call = sim::call("m.strict", Json::Value(1));

    EXPECT_FALSE(call.result.ok());
    EXPECT_EQ(call.result.code(), -1);
    EXPECT_EQ(m_runs, 0);
}

TEST_F(SdkCommandTest, TextThatIsNoJsonRunsNothing) {
    registerEcho("m.echo");
    // The text fails before there is a value to hand over, so the answer is -1 and the run counter
    // stays at 0.
    const sim::Call bad = sim::callText("m.echo", "{not json");
    EXPECT_FALSE(bad.result.ok());
    EXPECT_EQ(bad.result.code(), -1);
    EXPECT_EQ(m_runs, 0);

    // The earlier failure must not spoil the registration: the same command now runs and receives
    // the two-element array.
    const sim::Call good = sim::callText("m.echo", "[1, 2]");
    EXPECT_TRUE(good.result.ok());
    EXPECT_EQ(m_input.size(), 2u);
}

TEST_F(SdkCommandTest, UnknownCommandAnswersAnError) {
    kx::sdk::registerCip("m.parser_only", kx::sdk::reg::cip<Json::Value>());
    // One name is wholly unknown, the other has a parser but no procedure; both give a null
    // command and code -1.
    for (const char* name : {"m.none", "m.parser_only"}) {
        const sim::Call call = sim::call(name, Json::Value());
        EXPECT_EQ(call.command, nullptr) << name;
        EXPECT_FALSE(call.result.ok()) << name;
        EXPECT_EQ(call.result.code(), -1) << name;
    }
}

TEST_F(SdkCommandTest, RegistrationNeedsModuleNameAndCallables) {
    const CommandObject::Procedure procedure = [](CommandObject*) { return Result(0); };
    EXPECT_FALSE(kc::registerCommand(nullptr, "m.a", procedure));
    EXPECT_FALSE(kc::registerCommand(&m_module, "", procedure));
    EXPECT_FALSE(kc::registerCommand(&m_module, "m.a", nullptr));
    EXPECT_FALSE(kx::sdk::registerCip("", kx::sdk::reg::cip<Json::Value>()));
    EXPECT_FALSE(kx::sdk::registerCip("m.a", nullptr));
    // None of the five refused registrations may leave an entry behind.
    EXPECT_TRUE(sim::commands().empty());

    EXPECT_TRUE(kc::registerCommand(&m_module, "m.b", procedure));
    EXPECT_TRUE(kc::registerCommand(&m_module, "m.a", procedure));
    EXPECT_TRUE(kc::registerCommand(&m_module, "m.b", procedure));
    // Registering "m.b" again succeeds but adds no second entry and keeps its first position, so
    // three successful calls leave two names in the order b, a.
    EXPECT_EQ(sim::commands(), (std::vector<std::string>{"m.b", "m.a"}));
}

TEST_F(SdkCommandTest, CommandFinishesOnceFromAnotherThread) {
    std::thread finisher;
    kc::registerCommand(&m_module, "m.async", [&finisher](CommandObject* command) {
        command->report(Result(1));
        // The shared pointer keeps the command alive for the thread, which may still run after the
        // procedure has returned.
        auto held = command->shared_from_this();
        finisher = std::thread([held] {
            // The first finish wins: Result(true, -1) stays ok despite its negative code, and the
            // later -201 must change nothing.
            held->finish(Result(true, -1), true);
            held->finish(Result(-201), true);
        });
        return Result(1);
    });

    const sim::Call call = sim::call("m.async", Json::Value());
    ASSERT_TRUE(call.command->waitFinished(std::chrono::seconds(5)));
    // The wait can end after the first finish, so the join ensures that the second one has also
    // been tried before the checks below.
    finisher.join();

    // The result of the call is what the procedure returned, 1, and not the code of the later
    // finish.
    EXPECT_EQ(call.result.code(), 1);
    ASSERT_EQ(call.command->reports().size(), 1u);
    EXPECT_EQ(call.command->reports()[0].code(), 1);
    const auto finish = call.command->finished();
    ASSERT_TRUE(finish.has_value());
    EXPECT_TRUE(finish->result.ok());
    EXPECT_EQ(finish->result.code(), -1);
    EXPECT_TRUE(finish->flag);
}

TEST_F(SdkCommandTest, WaitForAnUnfinishedCommandTimesOut) {
    auto command = std::make_shared<CommandObject>("m.open");
    const auto start = std::chrono::steady_clock::now();
    // Nobody finishes this command, so the wait must last its full 20 ms and then return false.
    EXPECT_FALSE(command->waitFinished(std::chrono::milliseconds(20)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_FALSE(command->finished().has_value());
}

TEST_F(SdkCommandTest, ResultDescribesItselfWithItsData) {
    Json::Value status(Json::objectValue);
    status["state"] = "idle";
    auto data = std::make_shared<kemra::StandardDataObject<Json::Value>>("", status);

    const Json::Value withData = sim::toJson(Result(0, data));
    EXPECT_EQ(withData["ok"], true);
    EXPECT_EQ(withData["code"], 0);
    EXPECT_EQ(withData["data"], status);

    // With a code alone, ok follows from it: 0 above counts as ok, -201 does not. Without data the
    // "data" member is left out rather than set to null.
    const Json::Value refused = sim::toJson(Result(-201));
    EXPECT_EQ(refused["ok"], false);
    EXPECT_EQ(refused["code"], -201);
    EXPECT_FALSE(refused.isMember("data"));
}

TEST(PlainDataObjectTest, FlagReadsOnlyBooleans) {
    kemra::StandardDataObject<bool> flag("flag", false);
    EXPECT_EQ(flag.serialize(), Json::Value(false));
    EXPECT_TRUE(flag.deserialize(kemra::JsonRef(Json::Value(true))));
    EXPECT_TRUE(flag.get());
    // A number, a string and null are refused, not converted. The flag holds true beforehand, so a
    // 0 wrongly read as false would show in the check after it.
    for (const Json::Value& other : {Json::Value(0), Json::Value("false"), Json::Value()}) {
        EXPECT_FALSE(flag.deserialize(kemra::JsonRef(other)));
        EXPECT_TRUE(flag.get());
    }
    EXPECT_EQ(flag.serialize(), Json::Value(true));
}

}  // namespace
