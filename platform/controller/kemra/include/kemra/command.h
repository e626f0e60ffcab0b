#pragma once
// Commands of the runtime's SDK: each call is a command object that holds the client's input
// in its own data, receives progress reports and is finished once, possibly later from another
// thread; and the result a command's steps answer with.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kemra/data_object.h"
#include "kemra/object.h"

namespace kemra {

class Result {
  public:
    // Successful unless the code is negative; `data` is what the command answers besides.
    explicit Result(int code = 0, std::shared_ptr<DataObject> data = nullptr)
        : m_ok(code >= 0), m_code(code), m_data(std::move(data)) {}
    Result(bool ok, int code) : m_ok(ok), m_code(code) {}

    bool ok() const { return m_ok; }
    int code() const { return m_code; }
    std::shared_ptr<DataObject> data() const { return m_data; }

  private:
    bool m_ok;
    int m_code;
    std::shared_ptr<DataObject> m_data;
};

// Always held by shared ownership, so that callbacks may keep a running command alive.
class CommandObject : public Object, public std::enable_shared_from_this<CommandObject> {
  public:
    using Procedure = std::function<Result(CommandObject*)>;

    struct Finish {
        Result result;
        bool flag = false;
    };

    explicit CommandObject(std::string name);

    // The command's own data objects; the input parser keeps the input here.
    Manager& data() { return m_data; }

    // Progress of a command that goes on after its procedure returned.
    void report(const Result& result);
    // Ends the command; only the first call counts. `flag` is passed on to the client as is.
    void finish(const Result& result, bool flag);

    // The client's side.
    std::vector<Result> reports() const;
    std::optional<Finish> finished() const;
    // True once finished; false when `timeout` passes first.
    bool waitFinished(std::chrono::milliseconds timeout) const;

  private:
    Manager m_data;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_finishedChanged;
    std::vector<Result> m_reports;
    std::optional<Finish> m_finish;
};

}  // namespace kemra
