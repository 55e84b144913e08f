#include "app/model/config.h"

#include <cstring>

#include "platform/files.h"
#include "platform/registry.h"

ClientConfig::ClientConfig() { std::memset(m_block, 0, sizeof m_block); }

std::string ClientConfig::TextAt(size_t offset) const {
    const char* p = reinterpret_cast<const char*>(m_block + offset);
    return std::string(p, strnlen(p, kText - 1));
}

void ClientConfig::SetTextAt(size_t offset, const std::string& text) {
    // An unchanged text keeps the bytes after its terminator as they were
    // read; a changed one is written with zeros after it.
    const std::string cut = text.substr(0, kText - 1);
    if (TextAt(offset) == cut) return;
    std::memset(m_block + offset, 0, kText);
    std::memcpy(m_block + offset, cut.data(), cut.size());
}

std::string ClientConfig::Path(int camera) const {
    return camera >= 0 && camera < kCameras ? TextAt(PathOffset(camera)) : std::string();
}

void ClientConfig::SetPath(int camera, const std::string& path) {
    if (camera >= 0 && camera < kCameras) SetTextAt(PathOffset(camera), path);
}

int ClientConfig::Count(int camera) const {
    if (camera < 0 || camera >= kCameras) return 0;
    const int n = m_block[CountOffset(camera)];
    return n > kMainViewParams ? kMainViewParams : n;
}

std::string ClientConfig::Reference(int camera, int k) const {
    if (camera < 0 || camera >= kCameras || k < 0 || k >= kMainViewParams) return std::string();
    return TextAt(RefOffset(camera, k));
}

void ClientConfig::SetReferences(int camera, const std::vector<std::string>& refs) {
    if (camera < 0 || camera >= kCameras) return;
    int n = 0;
    for (; n < kMainViewParams && n < static_cast<int>(refs.size()); ++n) SetTextAt(RefOffset(camera, n), refs[static_cast<size_t>(n)]);
    m_block[CountOffset(camera)] = static_cast<uint8_t>(n);
}

std::vector<std::string> ClientConfig::References(int camera) const {
    std::vector<std::string> out;
    for (int k = 0; k < Count(camera); ++k) out.push_back(Reference(camera, k));
    return out;
}

void ClientConfig::Parse(const std::string& bytes) {
    std::memset(m_block, 0, sizeof m_block);
    std::memcpy(m_block, bytes.data(), bytes.size() < kSize ? bytes.size() : kSize);
    // A text that fills its whole field gets a terminator in its last byte;
    // counts above 4 read as 4. Everything else stays as it was read, the
    // bytes after a text's terminator included.
    auto terminate = [this](size_t offset) {
        if (!std::memchr(m_block + offset, 0, kText)) m_block[offset + kText - 1] = 0;
    };
    for (int c = 0; c < kCameras; ++c) {
        terminate(PathOffset(c));
        for (int k = 0; k < kMainViewParams; ++k) terminate(RefOffset(c, k));
        if (m_block[CountOffset(c)] > kMainViewParams) m_block[CountOffset(c)] = kMainViewParams;
    }
    // A shorter file only lacks zeros; anything else changed is lost on saving.
    const size_t read = bytes.size() < kSize ? bytes.size() : kSize;
    m_repaired = bytes.size() > kSize || std::memcmp(m_block, bytes.data(), read) != 0;
}

bool ClientConfig::MatchesFile() const {
    return m_fileKnown && m_fileBytes.size() == kSize && std::memcmp(m_fileBytes.data(), m_block, kSize) == 0;
}

void ClientConfig::TakeChangesSavedElsewhere(const std::string& current) {
    if (!m_fileKnown || m_fileBytes.size() != kSize || current.size() != kSize) return;
    // The block is four folders and four lists (four references and their
    // number each), nothing else.
    auto take = [&](size_t offset, size_t size) {
        if (std::memcmp(m_block + offset, m_fileBytes.data() + offset, size) == 0)
            std::memcpy(m_block + offset, current.data() + offset, size);
    };
    for (int c = 0; c < kCameras; ++c) {
        take(PathOffset(c), kText);
        take(RefOffset(c, 0), CountOffset(c) + 1 - RefOffset(c, 0));
    }
    m_fileBytes = current;
}

void LoadConfig(const std::string& programFolder, ClientConfig& config, bool& firstRun) {
    const std::string path = programFolder + "Reg_Client.ini";
    firstRun = false;
    if (!platform::StatPath(path.c_str()).exists) {
        platform::WriteFileAtomic(path, "", 0);
        firstRun = true;
    }
    std::string bytes;
    // An empty file is the one a first run created and never saved (it was
    // ended before): still a first run.
    if (!platform::ReadWholeFile(path, bytes) || bytes.empty()) {
        firstRun = true;
    } else {
        config.Parse(bytes);
        config.SetFileBytes(bytes);
    }
    if (firstRun) {
        std::string cam1;
        platform::RegistryReadString("HKEY_LOCAL_MACHINE", "Software\\DVR", "Cam1_DatabasePath", cam1);
        if (cam1.size() > 259) cam1.resize(259);  // read into a 260-byte buffer
        config.SetPath(0, cam1);
        for (int c = 0; c < ClientConfig::kCameras; ++c) config.SetReferences(c, {});
    }
}

bool SaveConfig(const std::string& programFolder, ClientConfig& config) {
    const std::string path = programFolder + "Reg_Client.ini";
    std::string current;
    if (platform::ReadWholeFile(path, current)) config.TakeChangesSavedElsewhere(current);
    if (config.MatchesFile() && platform::StatPath(path.c_str()).isRegular) return true;
    if (config.Repaired() && platform::StatPath(path.c_str()).isRegular &&
        !platform::CopyFileOverwrite(path.c_str(), (path + ".bak").c_str()))
        return false;
    // Written beside and renamed over, so a failed save keeps the old file.
    if (!platform::WriteFileAtomic(path, config.Bytes(), ClientConfig::kSize)) return false;
    config.ClearRepaired();
    config.SetFileBytes(std::string(reinterpret_cast<const char*>(config.Bytes()), ClientConfig::kSize));
    return true;
}
