#pragma once
// Read-only file tree compiled into the plugin; the bytes stay in the image's static data.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace config {

struct DirEntry {
    std::string name;
    bool isFile = false;
};

class EmbeddedFs {
  public:
    EmbeddedFs();

    // Adds a file and every directory above it; `bytes` must outlive the tree.
    void addFile(const std::string& path, std::string_view bytes);

    // Entries in name order. Throws std::system_error: ENOENT when absent, ENOTDIR for a file.
    std::vector<DirEntry> list(const std::string& path) const;
    // The file's bytes. Throws std::system_error with ENOENT when absent or a directory.
    std::string_view open(const std::string& path) const;

    // Leading and trailing "/" dropped, runs of "/" reduced to one.
    static std::string normalize(const std::string& path);

  private:
    struct Node {
        bool isFile = false;
        std::string_view bytes;
        std::set<std::string> children;
    };

    Node& directory(const std::string& path);

    std::map<std::string, Node> m_nodes;  // by normalised full path; "" is the root
};

}  // namespace config

// The plugin's own tree, generated at build time from conf_data/.
namespace cmrc_config {

// Builds a fresh tree over the embedded bytes.
config::EmbeddedFs get_filesystem();
// The tree shared by the whole plugin, built once on first use.
const config::EmbeddedFs& filesystem_instance();

}  // namespace cmrc_config
