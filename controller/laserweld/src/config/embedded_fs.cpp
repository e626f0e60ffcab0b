/*
 * Keeps a read-only style file tree in one flat map from normalized path to node, where a
 * directory node holds the names of its children. Adding a file creates the missing directories
 * above it, and lookups normalize their path first, so stray slashes do not matter. Errors are
 * thrown as std::system_error with an errno code and the path.
 */
#include "config/embedded_fs.h"

#include <cerrno>
#include <system_error>

namespace config {
namespace {

[[noreturn]] void fail(int error, const std::string& path) {
    throw std::system_error(error, std::generic_category(), path);
}

// "a/b/c" gives "a/b" and "c"; a name without a slash gets the empty path, the root, as its
// parent.
std::pair<std::string, std::string> splitParent(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {"", path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

EmbeddedFs::EmbeddedFs() {
    // The root must exist from the start: it ends the recursion in directory().
    m_nodes.emplace("", Node{});
}

// Leading, repeated and trailing slashes are dropped, so "/a//b/" becomes "a/b" and "/" becomes
// the empty root path.
std::string EmbeddedFs::normalize(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '/' && (out.empty() || out.back() == '/'))
            continue;
        out.push_back(c);
    }
    if (!out.empty() && out.back() == '/')
        out.pop_back();
    return out;
}

EmbeddedFs::Node& EmbeddedFs::directory(const std::string& path) {
    auto it = m_nodes.find(path);
    if (it != m_nodes.end()) {
        if (it->second.isFile)
            fail(ENOTDIR, path);
        return it->second;
    }
    const auto [parent, name] = splitParent(path);
    // The recursion reaches the nearest existing ancestor before anything is inserted, so a file
    // in the way throws with the tree unchanged.
    directory(parent).children.insert(name);
    return m_nodes[path];
}

void EmbeddedFs::addFile(const std::string& path, std::string_view bytes) {
    const std::string full = normalize(path);
    if (full.empty() || m_nodes.count(full))
        fail(EEXIST, full);
    const auto [parent, name] = splitParent(full);
    directory(parent).children.insert(name);
    Node& node = m_nodes[full];
    node.isFile = true;
    node.bytes = bytes;
}

std::vector<DirEntry> EmbeddedFs::list(const std::string& path) const {
    const std::string full = normalize(path);
    const auto it = m_nodes.find(full);
    if (it == m_nodes.end())
        fail(ENOENT, full);
    if (it->second.isFile)
        fail(ENOTDIR, full);
    std::vector<DirEntry> entries;
    for (const auto& name : it->second.children) {
        const std::string child = full.empty() ? name : full + '/' + name;
        // Names are entered as children together with their nodes, so at() finds the child.
        entries.push_back({name, m_nodes.at(child).isFile});
    }
    return entries;
}

std::string_view EmbeddedFs::open(const std::string& path) const {
    const std::string full = normalize(path);
    const auto it = m_nodes.find(full);
    // A directory is reported as ENOENT too, just like a missing path.
    if (it == m_nodes.end() || !it->second.isFile)
        fail(ENOENT, full);
    return it->second.bytes;
}

}  // namespace config
