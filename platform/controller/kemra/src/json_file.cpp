/*
 * Maps module objects to JSON files and reads and writes those files whole. Reading answers a null
 * value when there is nothing usable, and logs the cases that are not ordinary. Writing
 * serializes, checks that the text reads back, fills a temporary file and renames it over the
 * target, so a failed write leaves the previous file in place. The root folder behind the paths is
 * shared by all threads under one mutex.
 */
#include "kc/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "g3log/g3log.h"
#include "kc/file_text.h"

namespace kc {
namespace {

std::mutex& rootMutex() {
    static std::mutex m;
    return m;
}

std::string& rootValue() {
    // Runs once, at first use; callers hold rootMutex(). An unset or empty variable gives
    // ./module.
    static std::string root = [] {
        const char* env = std::getenv("LUMVARA_MODULE_DIR");
        return std::string(env && *env ? env : "./module");
    }();
    return root;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // A write may take only part: after 60 of 100 bytes the next call starts at 60 with 40
        // left.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void setModuleRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(rootMutex());
    rootValue() = root;
}

std::string moduleRoot() {
    std::lock_guard<std::mutex> lock(rootMutex());
    return rootValue();
}

std::string pathOf(const std::string& module, const std::string& object, const std::string& ext,
                   const std::string& base) {
    // "./module" stands for the configured root. With root /data, module cam, object cam.x and ext
    // json the path is /data/cam/cam.x.json.
    const std::string root = base == "./module" ? moduleRoot() : base;
    return (std::filesystem::path(root) / module / (object + "." + ext)).string();
}

Json::Value readJson(const std::string& path) {
    std::string text;
    std::string error;
    const FileRead read = readFileText(path, text, error);
    if (read == FileRead::Refused) {
        LOG(WARN) << "kc::readJson " << path << " cannot be read: " << error;
    }
    // Missing and empty files give null without a warning.
    if (read != FileRead::Read || text.empty())
        return Json::Value();
    Json::Value value;
    if (!parseJsonText(text, value, error)) {
        LOG(WARN) << "kc::readJson " << path << " is not valid JSON: " << error;
        // Not `value`, which a failed parse may have partly filled.
        return Json::Value();
    }
    return value;
}

bool writeJson(const std::string& path, const Json::Value& value) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    if (ec) {
        LOG(ERROR) << "kc::writeJson " << path << " cannot create folder: " << ec.message();
        return false;
    }
    // What the next read would refuse is not written: the old file stays readable.
    const std::string text = jsonSerialize(value);
    std::string unreadable;
    if (!readableJsonText(text, unreadable)) {
        LOG(ERROR) << "kc::writeJson " << path << " refused, it would not read back: "
                   << unreadable;
        return false;
    }
    // In the target's folder, because rename cannot cross file systems.
    std::string tmp = path + ".tmpXXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        LOG(ERROR) << "kc::writeJson " << path << " cannot create file: " << std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0644);
    // Synced before the rename, so a crash does not leave the new name on unwritten data.
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    // Saved here because close may overwrite errno.
    const int writeErrno = errno;
    ::close(fd);
    if (!written || ::rename(tmp.c_str(), path.c_str()) != 0) {
        LOG(ERROR) << "kc::writeJson " << path
                   << " failed: " << std::strerror(written ? errno : writeErrno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

std::string jsonSerialize(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "    ";
    // Text as it stands: escaped, a non-ASCII letter takes three to six times its bytes.
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value) + "\n";
}

}  // namespace kc
