// What the runtime learns of the ten instructions: names, scheduling settings, parameters with
// their rules and defaults, and which have a step-back executor.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/laser_weld_cmd.h"
#include "fake_facade.h"
#include "program_line.h"

namespace {

using namespace tarnel_api::tl_cmd;

// One expected parameter, compared field by field with the runtime's ArgTypeAPI. The type list is
// compared as a vector, so the order of the types counts as well as their presence.
struct Param {
    std::vector<ValueTypeAPI> types;
    ArgRuleTypeAPI rule;
    ValueTypeAPI defaultType;  // VALUE_EMPTY: no default
};

// Expected registration of one instruction. The stepBack value is used twice: against the
// configured setting, and to decide whether a step-back executor has to exist.
struct Definition {
    const char* name;
    CmdLookAheadImplAPI lookAhead;
    TaskLimitAPI taskLimit;
    StepBackAPI stepBack;
    std::vector<Param> params;
};

const Param TEXT{{VALUE_STRING}, ARG_REQUIRED, VALUE_EMPTY};
const Param INTEGER{{VALUE_INT}, ARG_REQUIRED, VALUE_EMPTY};
const Param POINT{{VALUE_ROBTARGET}, ARG_REQUIRED, VALUE_EMPTY};
// NULL is accepted as a type although the argument itself is required: the program has to write
// something here, and a written NULL leaves the speed to the welding data set.
const Param SPEED{{VALUE_SPEED, VALUE_NULL}, ARG_REQUIRED, VALUE_EMPTY};
const Param ZONE{{VALUE_ZONE}, ARG_REQUIRED, VALUE_EMPTY};
const Param TOOL{{VALUE_TOOL}, ARG_REQUIRED, VALUE_EMPTY};
const Param WOBJ{{VALUE_WOBJ}, ARG_REQUIRED, VALUE_EMPTY};

// Parameters are compared by position, so their order here is the order in which a program line
// passes them. The expected values are written out rather than taken from the registration code,
// so a change there fails until the table is changed too.
const Definition DEFINITIONS[] = {
    {"LaserOn",
     CMD_LOOKAHEAD_SYNC,
     TASK_LIMIT_NONE,
     STEP_BACK_NONE,
     {TEXT, {{VALUE_INT}, ARG_OPTIONAL, VALUE_INT}}},
    {"LsParaSet",
     CMD_LOOKAHEAD_SYNC,
     TASK_LIMIT_NONE,
     STEP_BACK_NONE,
     {TEXT, {{VALUE_STRING}, ARG_OPTIONAL, VALUE_STRING}, {{VALUE_INT}, ARG_OPTIONAL, VALUE_INT}}},
    {"LaserOff", CMD_LOOKAHEAD_SYNC, TASK_LIMIT_NONE, STEP_BACK_NONE, {}},
    {"LsWireFwd", CMD_LOOKAHEAD_SYNC, TASK_LIMIT_NONE, STEP_BACK_NONE, {INTEGER, INTEGER}},
    {"LsWireBwd", CMD_LOOKAHEAD_SYNC, TASK_LIMIT_NONE, STEP_BACK_NONE, {INTEGER, INTEGER}},
    {"LsParaMatch", CMD_LOOKAHEAD_LOGIC, TASK_LIMIT_MOTION_TASK, STEP_BACK_NONE, {TEXT}},
    {"LsParaMatchOff", CMD_LOOKAHEAD_LOGIC, TASK_LIMIT_MOTION_TASK, STEP_BACK_NONE, {}},
    {"LsMoveL",
     CMD_LOOKAHEAD_MOTION,
     TASK_LIMIT_MOTION_TASK,
     STEP_BACK_EXECUTOR,
     {POINT, SPEED, ZONE, TOOL, WOBJ}},
    {"LsMoveC",
     CMD_LOOKAHEAD_MOTION,
     TASK_LIMIT_MOTION_TASK,
     STEP_BACK_EXECUTOR,
     {POINT, POINT, SPEED, ZONE, TOOL, WOBJ}},
    {"LsMoveCF",
     CMD_LOOKAHEAD_MOTION,
     TASK_LIMIT_MOTION_TASK,
     STEP_BACK_NONE,
     {POINT,
      POINT,
      {{VALUE_DOUBLE, VALUE_INT}, ARG_REQUIRED, VALUE_EMPTY},
      TEXT,
      SPEED,
      ZONE,
      TOOL,
      WOBJ}},
};

class DefinitionTest : public ::testing::TestWithParam<Definition> {};

TEST_P(DefinitionTest, IsRegisteredAsTheEditorsWriteIt) {
    const Definition& d = GetParam();
    fake_facade::reset();
    program_line::prepare("LaserOff();");  // registers the ten once
    auto command = sim::find(d.name);
    // Asserted, not expected, because the lines below dereference the command.
    ASSERT_TRUE(command);
    EXPECT_TRUE(command->converted());
    EXPECT_EQ(command->config().lookAhead(), d.lookAhead);
    EXPECT_EQ(command->config().taskLimit(), d.taskLimit);
    EXPECT_EQ(command->config().stepBack(), d.stepBack);
    EXPECT_TRUE(command->executor());
    // Setting and executor must agree in both directions. LsMoveCF is STEP_BACK_NONE, so for it
    // the test fails if a step-back executor is registered.
    EXPECT_EQ(static_cast<bool>(command->stepBackExecutor()), d.stepBack == STEP_BACK_EXECUTOR);
    // Equal sizes are a precondition of the loop, which indexes the registered parameters by the
    // expected count.
    ASSERT_EQ(command->params().size(), d.params.size());
    for (size_t i = 0; i < d.params.size(); ++i) {
        const ArgTypeAPI& param = command->params()[i];
        EXPECT_EQ(param.types(), d.params[i].types) << "parameter " << i + 1;
        EXPECT_EQ(param.rule(), d.params[i].rule) << "parameter " << i + 1;
        // This compares the type of the default alone; DefinitionDefaults below checks the values.
        EXPECT_EQ(param.defaultValue().GetType(), d.params[i].defaultType) << "parameter " << i + 1;
    }
}

// Instruction names become test name suffixes, so they must be unique and made of characters that
// gtest accepts.
INSTANTIATE_TEST_SUITE_P(Instructions, DefinitionTest, ::testing::ValuesIn(DEFINITIONS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DefinitionDefaults, OptionalValuesDefaultToMinusOneAndTheUnsetRamp) {
    program_line::prepare("LaserOff();");
    EXPECT_EQ(sim::find("LaserOn")->params()[1].defaultValue().GetIntVal(), -1);
    const auto& paraSet = sim::find("LsParaSet")->params();
    // The literal pins the text of the constant. Comparing with the constant alone would still
    // pass if its value changed.
    EXPECT_EQ(paraSet[1].defaultValue().GetStringVal(), "__LW_RAMP_UNSET__");
    EXPECT_EQ(paraSet[1].defaultValue().GetStringVal(), laserweld::LASER_CMD_UNSET_RAMP);
    EXPECT_EQ(paraSet[2].defaultValue().GetIntVal(), -1);
}

}  // namespace
