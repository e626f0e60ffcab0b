#pragma once
// The call frame of an executing robot-language instruction: its task, program file and line.

#include <string>
#include <utility>

namespace tarnel_api::tl_cmd {

class TLCallFrameAPI {
  public:
    TLCallFrameAPI(std::string task, std::string file, int line)
        : m_task(std::move(task)), m_file(std::move(file)), m_line(line) {}

    std::string GetCmdTask() const { return m_task; }
    std::string GetCmdFile() const { return m_file; }
    int GetCmdLine() const { return m_line; }

  private:
    std::string m_task;
    std::string m_file;
    int m_line;
};

}  // namespace tarnel_api::tl_cmd
