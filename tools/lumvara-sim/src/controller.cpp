#include "controller.h"

#include <filesystem>
#include <system_error>

#include "kc/json_file.h"
#include "kemra/data_object.h"
#include "kemra/module.h"
#include "tarnel_api/io.h"

namespace lumvara_sim {
namespace {

namespace fs = std::filesystem;

// The module whose configuration the data folder holds.
constexpr char DATA_MODULE[] = "laser_weld_data";

// The programs' JSON arguments that name process data sets and speed-matching tables.
std::vector<runner::RecipeRule> recipeRules() {
    return {
        {"LaserOn", 0, "weld_param_config"},
        {"LsParaSet", 0, "weld_param_config"},
        {"LsParaMatch", 0, "weld_param_match"},
    };
}

}  // namespace

bool Controller::boot(const ControllerSetup& setup, std::string& error) {
    if (!prepareDataDir(setup.dataDir, error)) {
        return false;
    }
    kc::setModuleRoot(setup.dataDir);
    if (!tarnel_api::io::sim::loadBoardFile(setup.board, &error)) {
        error = setup.board + ": " + (error.empty() ? "cannot load the IO board" : error);
        return false;
    }
    runner::RuntimeOptions options;
    options.runner.recipes = recipeRules();
    m_runtime = std::make_unique<runner::Runtime>(options);
    if (!m_runtime->loadPlugin(setup.plugin, error)) {
        error = setup.plugin + ": " + error;
        return false;
    }
    // Also after a first start that was cut short, or a file moved aside at start-up.
    writeDefaults();
    return true;
}

bool Controller::prepareDataDir(const std::string& dir, std::string& error) {
    std::error_code ec;
    if (fs::exists(dir, ec)) {
        if (!fs::is_directory(dir, ec)) {
            error = dir + ": not a folder";
            return false;
        }
        return true;
    }
    if (!fs::create_directories(dir, ec)) {
        error = dir + ": cannot create the data folder (" + ec.message() + ")";
        return false;
    }
    return true;
}

// The data folder shows every configuration file, with its default value until it is saved.
void Controller::writeDefaults() {
    kemra::Module* module = kemra::entry::module(DATA_MODULE);
    if (!module) {
        return;
    }
    for (const auto& object : module->adoptedObjects()) {
        auto* json = dynamic_cast<kemra::JsonInterface*>(object.get());
        const std::string path = kc::pathOf(DATA_MODULE, object->name(), "json");
        if (json && !fs::exists(path)) {
            kc::writeJson(path, json->serialize());
        }
    }
}

}  // namespace lumvara_sim
