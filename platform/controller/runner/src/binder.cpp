/*
 * Turns the written arguments of a program line into the typed values its instruction declares, or
 * refuses the line with a reason. Binder::bind checks the argument count, then converts one
 * argument at a time through bindOne, which hands names to bindName and calls such as Offs to the
 * recursive point. A text that converted is then checked against the recipe rules. Each step
 * returns false and sets an error text at the first problem, and bind puts the argument's number
 * and the instruction's name in front of it.
 */
#include "runner/binder.h"

#include <climits>

#include "kemra/json.h"
#include "kemra/object.h"
#include "runner/geometry.h"

namespace runner {
namespace {

using namespace tarnel_api::tl_cmd;
using tarnel_api::const_data::pose::PointAPI;

// Worded with an article so that it fits after "must be" and can be joined with "or" for
// parameters that take several types.
const char* typeText(ValueTypeAPI type) {
    switch (type) {
        case VALUE_INT:
            return "an integer";
        case VALUE_DOUBLE:
            return "a number";
        case VALUE_STRING:
            return "a text in double quotes";
        case VALUE_ROBTARGET:
            return "a point";
        case VALUE_SPEED:
            return "a speed";
        case VALUE_TOOL:
            return "a tool";
        case VALUE_WOBJ:
            return "a work object";
        case VALUE_ZONE:
            return "a zone";
        case VALUE_NULL:
            return "NULL";
        default:
            return "a value of an unknown type";
    }
}

// The noun for "unknown point p9" messages. bindName passes only the five types that have a table
// of named values, so the default case stands for a zone.
const char* categoryText(ValueTypeAPI type) {
    switch (type) {
        case VALUE_ROBTARGET:
            return "point";
        case VALUE_SPEED:
            return "speed";
        case VALUE_TOOL:
            return "tool";
        case VALUE_WOBJ:
            return "work object";
        default:
            return "zone";
    }
}

// The pointer leads into the map itself, so it holds only as long as that entry stays; null means
// no such name.
template <typename T>
const T* lookup(const std::map<std::string, T>& values, const std::string& name) {
    auto it = values.find(name);
    return it == values.end() ? nullptr : &it->second;
}

// Hands the value of `name` to `set`; false when there is none.
template <typename T, typename Set>
bool found(const std::map<std::string, T>& values, const std::string& name, Set set) {
    const T* value = lookup(values, name);
    if (value)
        set(*value);
    return value != nullptr;
}

// Starts at `from` so that the leading point of Offs or RelTool is skipped. Only number literals
// are taken, and `out` keeps the numbers already read when a later argument fails.
bool numbersOf(const Expression& call, size_t from, std::vector<double>& out, std::string& error) {
    for (size_t i = from; i < call.args.size(); ++i) {
        if (call.args[i].kind != Expression::Kind::Number) {
            error = call.name + " needs numbers after the point, not " + call.args[i].source;
            return false;
        }
        out.push_back(call.args[i].number);
    }
    return true;
}

// Arguments are matched by position, so an optional parameter in front of a required one must
// still be written. Required, optional, required gives 3; required, optional gives 1.
size_t requiredCount(const std::vector<ArgTypeAPI>& params) {
    size_t required = 0;
    for (size_t i = 0; i < params.size(); ++i) {
        if (params[i].rule() == ARG_REQUIRED)
            required = i + 1;
    }
    return required;
}

}  // namespace

// Joins the accepted types for messages, e.g. "a point or NULL".
std::string describe(const ArgTypeAPI& param) {
    std::string text;
    for (ValueTypeAPI type : param.types()) {
        if (!text.empty())
            text += " or ";
        text += typeText(type);
    }
    return text;
}

Binder::Binder(const ProgramData& data, std::vector<RecipeRule> recipes)
    : m_data(data), m_recipes(std::move(recipes)) {}

// On success `values` holds one entry for each argument written; optional arguments left out at
// the end get no entry. After a failed argument it holds those bound before it.
bool Binder::bind(const Statement& statement, const ModernTLCmdAPI& command, SymbolVarList& values,
                  std::string& error) const {
    const auto& params = command.params();
    const size_t given = statement.args.size();
    const size_t required = requiredCount(params);
    // Must come before the loop, which indexes the parameters by argument position. With 2
    // required of 3 parameters, the message says "2 to 3".
    if (given > params.size() || given < required) {
        const std::string wanted = required == params.size() ? std::to_string(required)
                                                             : std::to_string(required) + " to " +
                                                                   std::to_string(params.size());
        error = command.name() + " takes " + wanted + " argument" +
                (params.size() == 1 ? "" : "s") + ", not " + std::to_string(given);
        return false;
    }
    values.clear();
    for (size_t i = 0; i < given; ++i) {
        auto value = std::make_shared<SymbolVarBaseAPI>();
        std::string why;
        // The recipe check comes second because it reads the converted value; whichever of the two
        // fails supplies `why`.
        if (!bindOne(statement.args[i], params[i], *value, why) ||
            (value->GetType() == VALUE_STRING &&
             !checkRecipe(statement, i, value->GetStringVal(), why))) {
            error = "argument " + std::to_string(i + 1) + " of " + command.name() + ": " + why;
            return false;
        }
        values.push_back(value);
    }
    return true;
}

bool Binder::bindOne(const Expression& expression, const ArgTypeAPI& param, SymbolVarBaseAPI& value,
                     std::string& error) const {
    switch (expression.kind) {
        case Expression::Kind::Text:
            if (param.accepts(VALUE_STRING)) {
                value.ResetString(expression.text);
                return true;
            }
            break;
        case Expression::Kind::Number:
            // An integer is preferred where the parameter takes both kinds: 5 binds as an int,
            // while 5.0 and 3000000000 fall through to double. The range test must precede the
            // cast, since converting a double outside the int range is undefined.
            if (param.accepts(VALUE_INT) && expression.integral && expression.number >= INT_MIN &&
                expression.number <= INT_MAX) {
                value.ResetInt(static_cast<int>(expression.number));
                return true;
            }
            if (param.accepts(VALUE_DOUBLE)) {
                value.ResetDouble(expression.number);
                return true;
            }
            break;
        case Expression::Kind::Name:
            return bindName(expression, param, value, error);
        case Expression::Kind::Call:
            if (param.accepts(VALUE_ROBTARGET)) {
                PointAPI p;
                // Built in a local point, so a failed call leaves `value` untouched, and the more
                // exact reason from point is returned instead of the general one below.
                if (!point(expression, p, error))
                    return false;
                value.ResetPoint(p);
                return true;
            }
            break;
    }
    error = "must be " + describe(param) + ", not " + expression.source;
    return false;
}

bool Binder::bindName(const Expression& expression, const ArgTypeAPI& param,
                      SymbolVarBaseAPI& value, std::string& error) const {
    const std::string& name = expression.name;
    // Tested before the tables, so a data value named NULL cannot hide it. Where the parameter
    // does not take NULL, the word is looked up like other names.
    if (name == "NULL" && param.accepts(VALUE_NULL)) {
        value.ResetNull();
        return true;
    }
    const ValueTypeAPI* named = nullptr;
    // The order of the parameter's types decides: the first table that holds the name wins.
    for (const ValueTypeAPI& type : param.types()) {
        switch (type) {
            case VALUE_ROBTARGET:
                if (found(m_data.points, name, [&](const auto& v) { value.ResetPoint(v); }))
                    return true;
                break;
            case VALUE_SPEED:
                if (found(m_data.speeds, name, [&](const auto& v) { value.ResetSpeed(v); }))
                    return true;
                break;
            case VALUE_ZONE:
                if (found(m_data.zones, name, [&](const auto& v) { value.ResetZone(v); }))
                    return true;
                break;
            case VALUE_TOOL:
                if (found(m_data.tools, name, [&](const auto& v) { value.ResetTool(v); }))
                    return true;
                break;
            case VALUE_WOBJ:
                if (found(m_data.wobjs, name, [&](const auto& v) { value.ResetWobj(v); }))
                    return true;
                break;
            default:
                // Types without a table skip the assignment below, so `named` stays null when no
                // name could fit and the message then lists the accepted types instead.
                continue;
        }
        if (!named)
            named = &type;
    }
    error = named ? std::string("unknown ") + categoryText(*named) + " " + name
                  : "must be " + describe(param) + ", not " + name;
    return false;
}

// Resolves the innermost point first and lets each enclosing call change it in place, so all but
// its pose is carried over from the named point. `result` may already be changed when this fails.
bool Binder::point(const Expression& expression, PointAPI& result, std::string& error,
                   int depth) const {
    if (expression.kind == Expression::Kind::Name) {
        const PointAPI* p = lookup(m_data.points, expression.name);
        if (!p)
            error = "unknown point " + expression.name;
        if (p)
            result = *p;
        return p != nullptr;
    }
    const bool offs = expression.kind == Expression::Kind::Call && expression.name == "Offs";
    const bool reltool = expression.kind == Expression::Kind::Call && expression.name == "RelTool";
    const size_t count = expression.args.size();
    if (!offs && !reltool) {
        error = "must be a point, not " + expression.source;
        return false;
    }
    if ((offs && count != 4) || (reltool && count != 4 && count != 7)) {
        error = expression.name +
                (offs ? " takes a point and 3 numbers" : " takes a point and 3 or 6 numbers");
        return false;
    }
    // Bounds the recursion, as each nested call passes depth + 1.
    if (depth == MAX_EXPRESSION_DEPTH) {
        error = "points nested deeper than " + std::to_string(MAX_EXPRESSION_DEPTH) + " levels";
        return false;
    }
    std::vector<double> n;
    if (!point(expression.args[0], result, error, depth + 1) ||
        !numbersOf(expression, 1, n, error)) {
        return false;
    }
    const geometry::Frame frame = geometry::toFrame(result.pose);
    const geometry::Vec3 shift{n[0], n[1], n[2]};
    // Offs shifts along the axes the point is given in, RelTool along the point's own axes. With z
    // = 500 and a tool turned 180 degrees about x, a z shift of 10 gives 510 with Offs and 490
    // with RelTool.
    result.pose.position =
        geometry::add(frame.position, offs ? shift : geometry::rotate(frame.orientation, shift));
    // The extra rotation is multiplied on the right, so it turns about the point's own axes. The
    // shift above used the orientation from before this turn.
    if (reltool && count == 7) {
        result.pose.orientation = geometry::normalized(
            geometry::multiply(frame.orientation, geometry::fromEulerDegrees(n[3], n[4], n[5])));
    }
    // Runs at each nesting level, so an inner point out of reach is refused even when an outer
    // shift would bring it back.
    if (!withinReach(result.pose.position)) {
        error = expression.source + " lies beyond " + reachText();
        return false;
    }
    return true;
}

bool Binder::checkRecipe(const Statement& statement, size_t index, const std::string& value,
                         std::string& error) const {
    // Rules match on the instruction name and the zero-based argument index. A text without a
    // matching rule passes; with several, it must be known to each.
    for (const RecipeRule& rule : m_recipes) {
        if (rule.instruction != statement.name || rule.argument != index)
            continue;
        Json::Value recipes;
        try {
            // Serialized anew for each check. An object without the JSON interface leaves
            // `recipes` null, and an exception resets it to null, so both end as an unknown recipe
            // below.
            auto* json = dynamic_cast<kemra::JsonInterface*>(kemra::d(rule.dataObject).get());
            if (json)
                recipes = json->serialize();
        } catch (const std::exception&) {
            recipes = Json::Value();
        }
        // isObject must come first, because isMember may only be asked of an object or null value.
        if (!recipes.isObject() || !recipes.isMember(value)) {
            error = "unknown recipe \"" + value + "\" (not in " + rule.dataObject + ")";
            return false;
        }
    }
    return true;
}

}  // namespace runner
