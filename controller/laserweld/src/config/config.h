#pragma once
// Plugin configuration: hands the embedded user-log catalogues to the runtime at start.

#include <json/json.h>

#include <map>
#include <string>

#include "tarnel_api/utils.h"

namespace config {

class Config : public tarnel_api::utils::SingletonBaseAPI<Config> {
  public:
    // Hands the Chinese, then the English catalogue documents to the user log.
    void Init();
    // Activates the catalogues handed over by Init.
    void Idle();

    // Parsed documents of "cmrc_config/conf_data/" + dir, keyed by dir + file name. `dir`
    // carries its trailing "/". A read failure logs and returns what was read so far.
    std::map<std::string, Json::Value> GetJsonFiles(const std::string& dir);

    // True when both languages hold the same record ids with the same member names.
    bool CheckUserLog();

  private:
    friend class tarnel_api::utils::SingletonBaseAPI<Config>;
    Config() = default;
    ~Config() override = default;
};

}  // namespace config
