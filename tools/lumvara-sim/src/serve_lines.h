#pragma once
// An output stream that hands every complete line written to it to a function (the printer's
// JSON lines become the server's events).

#include <functional>
#include <ostream>
#include <sstream>
#include <string>

namespace lumvara_sim {

class LineSink {
  public:
    using Consumer = std::function<void(const std::string& line)>;

    explicit LineSink(Consumer consumer) : m_buffer(std::move(consumer)), m_stream(&m_buffer) {}
    LineSink(const LineSink&) = delete;
    LineSink& operator=(const LineSink&) = delete;

    std::ostream& stream() { return m_stream; }

  private:
    class Buffer : public std::stringbuf {
      public:
        explicit Buffer(Consumer consumer) : m_consumer(std::move(consumer)) {}

      protected:
        int sync() override {
            std::string text = str();
            size_t start = 0;
            for (size_t end = text.find('\n'); end != std::string::npos;
                 end = text.find('\n', start)) {
                m_consumer(text.substr(start, end - start));
                start = end + 1;
            }
            str(text.substr(start));
            return 0;
        }

      private:
        Consumer m_consumer;
    };

    Buffer m_buffer;
    std::ostream m_stream;
};

}  // namespace lumvara_sim
