// CDirectoryNode, CDirectory and CFile.
#include "ZorbUtils.h"
#include "text.h"

#include "platform/dirsearch.h"
#include "platform/files.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ZorbUtils {
namespace {

// Entry type from the search's attributes: directory when 0x10 is set,
// file when they are 0 or hold read-only, hidden, system or archive.
CDirectoryNode::ENodeType TypeFromAttributes(uint32_t attributes) {
    if (attributes & platform::kAttrDirectory) return CDirectoryNode::NODE_TYPE_DIRECTORY;
    if (attributes == 0 || (attributes & 0x27u)) return CDirectoryNode::NODE_TYPE_FILE;
    return CDirectoryNode::NODE_TYPE_UNKNOWN;
}

std::string WithoutLastSlash(const char* path) {
    std::string p(path);
    if (!p.empty() && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    return p;
}

// A node is taken from a listing when its type passes the filter; entries
// of unknown type (links, FIFOs, devices) never are.
bool Takes(CDirectoryNode::ENodeType type, CDirectory::EReadFilter filter) {
    if (type == CDirectoryNode::NODE_TYPE_DIRECTORY)
        return filter == CDirectory::READ_ALL || filter == CDirectory::READ_DIRECTORIES;
    if (type == CDirectoryNode::NODE_TYPE_FILE) return filter == CDirectory::READ_ALL || filter == CDirectory::READ_FILES;
    return false;
}

} // namespace

// ------------------------------------------------------------ CDirectoryNode

CDirectoryNode::CDirectoryNode() : m_size(0), m_type(NODE_TYPE_UNKNOWN) {
    m_name[0] = '\0';
    m_linkName[0] = '\0';
}

CDirectoryNode::CDirectoryNode(ENodeType type, const char* name, uint32_t size, const char* linkName)
    : m_size(size), m_type(type) {
    detail::CopyBounded(m_name, sizeof m_name, name);
    detail::CopyBounded(m_linkName, sizeof m_linkName, linkName);
}

CDirectoryNode::CDirectoryNode(const CDirectoryNode& other) { *this = other; }

CDirectoryNode& CDirectoryNode::operator=(const CDirectoryNode& other) {
    if (this != &other) {
        std::memcpy(m_name, other.m_name, sizeof m_name);
        std::memcpy(m_linkName, other.m_linkName, sizeof m_linkName);
        m_size = other.m_size;
        m_type = other.m_type;
    }
    return *this;
}

const char* CDirectoryNode::DirectoryNodeName() const { return m_name; }
const char* CDirectoryNode::DirectoryNodeNameBySymLink() const { return m_linkName; }
uint32_t CDirectoryNode::DirectoryNodeSize() const { return m_size; }
CDirectoryNode::ENodeType CDirectoryNode::DirectoryNodeType() const { return m_type; }

// ---------------------------------------------------------------- CDirectory

CDirectory::CDirectory() : m_count(0), m_nodes(nullptr) { setDirectoryPath(nullptr); }

CDirectory::CDirectory(const char* path) : m_count(0), m_nodes(nullptr) { setDirectoryPath(path); }

CDirectory::~CDirectory() { FreeNodes(); }

void CDirectory::FreeNodes() {
    for (unsigned int i = 0; i < m_count; ++i) delete m_nodes[i];
    std::free(m_nodes);
    m_nodes = nullptr;
    m_count = 0;
}

void CDirectory::setDirectoryPath(const char* path) {
    FreeNodes();
    std::memset(m_path, 0, sizeof m_path);
    if (path && *path) {
        // A path that does not fit with its final slash is not stored at
        // all: cut, it would name another folder. Read then fails.
        const size_t n = std::strlen(path);
        if (n + (detail::EndsWithSlash(path) ? 0 : 1) >= sizeof m_path) return;
        CVString::AddLastSlashToPath(path, m_path, sizeof m_path);
    } else {
        detail::CopyBounded(m_path, sizeof m_path, "./");
    }
}

const char* CDirectory::DirectoryPath() const { return m_path; }

bool CDirectory::Read(const char* mask, EReadFilter filter) {
    FreeNodes();
    if (!m_path[0]) return false;  // the path given was too long to keep
    std::string pattern = std::string(m_path) + (mask ? mask : "*");
    for (char& c : pattern) {
        if (c == '\\') c = '/';
    }
    platform::DirSearch search;
    platform::DirEntry entry;
    if (!search.First(pattern.c_str(), entry)) return false;
    do {
        if (entry.name == "." || entry.name == "..") continue;
        CDirectoryNode::ENodeType type = TypeFromAttributes(entry.attributes);
        if (!Takes(type, filter)) continue;
        uint32_t size = entry.size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(entry.size);
        CDirectoryNode* node = new (std::nothrow) CDirectoryNode(type, entry.name.c_str(), size, "");
        CDirectoryNode** grown =
            node ? static_cast<CDirectoryNode**>(std::realloc(m_nodes, sizeof(CDirectoryNode*) * (m_count + 1)))
                 : nullptr;
        if (!grown) {
            delete node;
            FreeNodes();
            continue;
        }
        m_nodes = grown;
        m_nodes[m_count++] = node;
    } while (search.Next(entry));
    return true;
}

unsigned int CDirectory::Count() const { return m_count; }

const CDirectoryNode& CDirectory::DirectoryNodeByIndex(unsigned int index) const {
    if (index >= m_count || !m_nodes) return m_emptyNode;
    return *m_nodes[index];
}

bool CDirectory::IsDirectoryExists(const char* path) {
    if (!path || !*path) return false;
    std::string p = WithoutLastSlash(path);
    if (p.empty()) p = "/";  // the root itself
    return platform::StatPath(p.c_str()).isDirectory;
}

bool CDirectory::MakeDir(const char* path) {
    if (!path) return false;
    return platform::MakeDirectory(path) != platform::MakeDirResult::Failed;
}

bool CDirectory::MakeDirSequence(const char* base, const char* relative) {
    if (!base || !relative) return false;
    // Backslashes separate folders in the base as they do in the relative
    // path; the joined path is built without a length limit, so it is never
    // cut into the name of another folder.
    std::string current(base);
    for (char& c : current) {
        if (c == '\\') c = '/';
    }
    if (!current.empty() && current.back() != '/') current += '/';
    char** parts = nullptr;
    unsigned int count = 0;
    if (!CVString::FindSubstrings(relative, "\\/", &parts, &count, false)) {
        CVString::FreeSubstrings(parts, count);
        return false;
    }
    bool ok = true;
    for (unsigned int i = 0; i < count && ok; ++i) {
        current += parts[i];
        ok = MakeDir(current.c_str());
        current += '/';
    }
    CVString::FreeSubstrings(parts, count);
    return ok;
}

bool CDirectory::DeleteDir(const char* path) {
    if (!path) return false;
    std::string p = WithoutLastSlash(path);
    return platform::RemoveDirectory(p.c_str());
}

bool CDirectory::DeleteDirWithContent(const char* path) {
    if (!path || !*path) return false;  // "" would be the current folder
    std::string top(path);
    while (!top.empty() && (top.back() == '/' || top.back() == '\\')) top.pop_back();
    if (top.empty()) return false;  // the root

    // The walk names entries relative to an open folder: paths of any length
    // below the top, no recursion on the stack, and a link is never
    // followed (the top included; it is refused). Links, FIFOs and devices
    // are not taken, so a folder holding one stays and the result is false.
    // Only the deepest few folders of the way down stay open, so a tree of
    // any depth needs a bounded number of descriptors: a folder closed on
    // the way down is reopened from its child (its "..") on the way back up,
    // and only when it is still the same folder.
    constexpr size_t kOpenLevels = 16;
    struct Level {
        platform::DirHandle dir;
        platform::DirHandle::Id id;
        std::string name;  // in the folder above
        std::vector<platform::DirEntry> entries;
        size_t next = 0;
    };
    std::vector<Level> stack(1);
    if (!stack[0].dir.Open(top.c_str()) || !stack[0].dir.List(stack[0].entries)) return false;
    stack[0].id = stack[0].dir.FolderId();
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.entries.size()) {
            if (stack.size() == 1) break;
            Level& parent = stack[stack.size() - 2];
            if (!parent.dir.IsOpen() && !parent.dir.OpenParent(level.dir, parent.id)) return false;
            const std::string name = level.name;
            stack.pop_back();
            if (!stack.back().dir.RemoveDirectory(name)) return false;
            continue;
        }
        const platform::DirEntry& entry = level.entries[level.next++];
        const CDirectoryNode::ENodeType type = TypeFromAttributes(entry.attributes);
        if (!Takes(type, READ_ALL)) continue;
        if (type == CDirectoryNode::NODE_TYPE_DIRECTORY) {
            Level child;
            child.name = entry.name;
            if (!child.dir.OpenChild(level.dir, entry.name) || !child.dir.List(child.entries)) return false;
            child.id = child.dir.FolderId();
            stack.push_back(std::move(child));  // level is not used after this
            if (stack.size() > kOpenLevels) stack[stack.size() - 1 - kOpenLevels].dir.Close();
        } else {
            level.dir.SetWritable(entry.name, true);
            if (!level.dir.RemoveFile(entry.name)) return false;
        }
    }
    stack.clear();  // a folder held open cannot be removed on every system
    return platform::RemoveDirectory(top.c_str());
}

// --------------------------------------------------------------------- CFile

bool CFile::IsFileExists(const char* path) {
    return path && platform::StatPath(path).isRegular;
}

bool CFile::CopyFileTo(const char* source, const char* target) {
    if (!source || !target) return false;
    return platform::CopyFileOverwrite(source, target);
}

} // namespace ZorbUtils
