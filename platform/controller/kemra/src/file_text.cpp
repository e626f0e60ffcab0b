/*
 * Reads whole files and parses JSON text within size and depth limits, describing a problem in
 * `error`. Reading opens the path once and makes its checks on that descriptor, before and after
 * the bytes are loaded. Parsing first scans the text for its nesting depth, then hands it to
 * jsoncpp and flattens the parser's messages into one line. The check of text about to be written
 * goes through the same parse, so writer and reader agree on what is acceptable.
 */
#include "kc/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace kc {
namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

  private:
    int m_fd;
};

std::string sizeText(std::size_t bytes) {
    // A whole number of MiB is shown as such: 3145728 gives "3 MiB", 1500000 gives "1500000
    // bytes".
    return bytes % (std::size_t{1} << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                               : std::to_string(bytes) + " bytes";
}

// Reads up to `limit` + 1 bytes, so that a file that grew past the limit shows.
bool readAll(int fd, std::size_t limit, std::string& text) {
    text.clear();
    char buffer[65536];
    // Equality still reads on: a file of exactly `limit` bytes needs one more read to tell its end
    // from further data.
    while (text.size() <= limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// The line and column of `offset` in `text`, for messages.
std::string position(const std::string& text, std::size_t offset) {
    int line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "Line " + std::to_string(line) + ", Column " + std::to_string(offset - lineStart + 1);
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement is not replaced again. `from`
    // must not be empty, or the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// The parser's "* Line 1, Column 2\n  message\n" blocks as "Line 1, Column 2: message; ...".
std::string oneLine(std::string errors) {
    while (!errors.empty() && errors.back() == '\n')
        errors.pop_back();
    if (errors.rfind("* ", 0) == 0)
        errors.erase(0, 2);
    // The longer patterns go first; replacing bare newlines earlier would destroy the marks that
    // separate messages.
    replaceAll(errors, "\n  ", ": ");
    replaceAll(errors, "\n* ", "; ");
    replaceAll(errors, "\n", " ");
    return errors;
}

// Where a string or comment that starts at `i` ends (the index past it).
std::size_t skipToken(const std::string& text, std::size_t i) {
    if (text[i] == '"') {
        for (++i; i < text.size() && text[i] != '"'; ++i) {
            // Steps over the escaped character, so \" does not end the string.
            if (text[i] == '\\')
                ++i;
        }
        return i + 1;
    }
    if (text.compare(i, 2, "//") == 0) {
        const std::size_t end = text.find('\n', i);
        return end == std::string::npos ? text.size() : end;
    }
    if (text.compare(i, 2, "/*") == 0) {
        const std::size_t end = text.find("*/", i + 2);
        return end == std::string::npos ? text.size() : end + 2;
    }
    return i + 1;
}

// Counted before parsing: the parser recurses once per level.
bool checkDepth(const std::string& text, std::string& error) {
    int depth = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '[' || c == '{') {
            if (++depth > MAX_JSON_DEPTH) {
                error = position(text, i) + ": nested deeper than " +
                        std::to_string(MAX_JSON_DEPTH) + " levels";
                return false;
            }
        } else if (c == ']' || c == '}') {
            // A stray closing bracket takes depth below zero; the parser rejects such text later.
            --depth;
        }
        // Strings and comments are skipped whole: in ["[["] only the outer bracket counts, so the
        // depth peaks at 1.
        i = skipToken(text, i);
    }
    return true;
}

}  // namespace

FileRead readFileText(const std::string& path, std::string& text, std::string& error,
                      std::size_t limit) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        // A missing path is told apart from a failure, and `error` stays as it was.
        if (errno == ENOENT)
            return FileRead::Missing;
        error = std::strerror(errno);
        return FileRead::Refused;
    }
    struct stat info {};
    // Checks the opened file itself, so a path replaced meanwhile cannot change the answer.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return FileRead::Refused;
    }
    if (static_cast<std::size_t>(info.st_size) > limit) {
        error = "larger than " + sizeText(limit);
        return FileRead::Refused;
    }
    if (!readAll(fd.get(), limit, text)) {
        error = std::strerror(errno);
        return FileRead::Refused;
    }
    // The file may have grown since fstat, so the bytes actually read are checked too.
    if (text.size() > limit) {
        error = "larger than " + sizeText(limit);
        return FileRead::Refused;
    }
    return FileRead::Read;
}

bool parseJsonText(const std::string& text, Json::Value& value, std::string& error) {
    if (!checkDepth(text, error))
        return false;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // "{} x" is not the object "{}".
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    bool parsed = false;
    error.clear();
    // jsoncpp throws, rather than returning false, when its own stack limit is exceeded.
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &value, &error);
    } catch (const Json::Exception& e) {
        error = e.what();
    }
    if (!parsed)
        error = oneLine(error);
    return parsed;
}

bool readableJsonText(const std::string& text, std::string& error) {
    if (text.size() > MAX_FILE_BYTES) {
        error = "larger than " + sizeText(MAX_FILE_BYTES);
        return false;
    }
    Json::Value value;
    return parseJsonText(text, value, error);
}

}  // namespace kc
