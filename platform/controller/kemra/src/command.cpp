/*
 * Collects a command's progress reports and its single final result under one mutex, so threads
 * can report, finish, poll or wait on the same object at once.
 */
#include "kemra/command.h"

namespace kemra {

CommandObject::CommandObject(std::string name) : Object(std::move(name)) {}

void CommandObject::report(const Result& result) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reports.push_back(result);
}

void CommandObject::finish(const Result& result, bool flag) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The first finish wins: a later call neither replaces the stored result nor wakes a
        // waiter.
        if (m_finish)
            return;
        m_finish = Finish{result, flag};
    }
    m_finishedChanged.notify_all();
}

std::vector<Result> CommandObject::reports() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reports;
}

std::optional<CommandObject::Finish> CommandObject::finished() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finish;
}

bool CommandObject::waitFinished(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // True at once when already finished; the predicate absorbs spurious wake-ups.
    return m_finishedChanged.wait_for(lock, timeout, [this] { return m_finish.has_value(); });
}

}  // namespace kemra
