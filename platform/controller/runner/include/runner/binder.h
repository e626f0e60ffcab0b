#pragma once
// Turns the arguments of a program line into the values an instruction receives, by the
// instruction's parameter list: texts in double quotes, numbers, NULL, and the names of points,
// speeds, zones, tools and work objects. A point may also be written Offs(p, x, y, z) (moved
// in the work object) or RelTool(p, x, y, z[, rx, ry, rz]) (moved and turned in the point's own
// frame; angles in degrees about x, then y, then z).

#include <string>
#include <vector>

#include "runner/program.h"
#include "runner/program_data.h"
#include "tarnel_api/tl_cmd.h"

namespace runner {

// Arguments of an instruction that must name a key of a data object's JSON value (for
// example a process data set).
struct RecipeRule {
    std::string instruction;
    size_t argument = 0;
    std::string dataObject;
};

class Binder {
  public:
    Binder(const ProgramData& data, std::vector<RecipeRule> recipes);

    // The values of `statement` for `command`; false with the reason when the line does not
    // fit the instruction (count, types, unknown names or recipes). Omitted optional values are
    // left out of the list.
    bool bind(const Statement& statement, const tarnel_api::tl_cmd::ModernTLCmdAPI& command,
              tarnel_api::tl_cmd::SymbolVarList& values, std::string& error) const;

  private:
    bool bindOne(const Expression& expression, const tarnel_api::tl_cmd::ArgTypeAPI& param,
                 tarnel_api::tl_cmd::SymbolVarBaseAPI& value, std::string& error) const;
    bool bindName(const Expression& expression, const tarnel_api::tl_cmd::ArgTypeAPI& param,
                  tarnel_api::tl_cmd::SymbolVarBaseAPI& value, std::string& error) const;
    // `depth`: the point expressions around this one.
    bool point(const Expression& expression, tarnel_api::const_data::pose::PointAPI& point,
               std::string& error, int depth = 0) const;
    bool checkRecipe(const Statement& statement, size_t index, const std::string& value,
                     std::string& error) const;

    const ProgramData& m_data;
    std::vector<RecipeRule> m_recipes;
};

// What a parameter accepts, for messages ("a point", "a speed or NULL").
std::string describe(const tarnel_api::tl_cmd::ArgTypeAPI& param);

}  // namespace runner
