// The client's configuration block: exactly the 20,484 bytes of
// Reg_Client.ini.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ClientConfig {
public:
    static constexpr size_t kSize = 20484;
    static constexpr size_t kText = 1024;
    static constexpr int kCameras = 4;
    static constexpr int kMainViewParams = 4;

    ClientConfig();

    std::string Path(int camera) const;
    void SetPath(int camera, const std::string& path);
    int Count(int camera) const;
    std::string Reference(int camera, int k) const;
    // Stores the first four references and their number.
    void SetReferences(int camera, const std::vector<std::string>& refs);
    std::vector<std::string> References(int camera) const;

    // Reads a block of any length: a short file leaves the rest zero, a
    // long one is cut; a text without a terminator is cut to 1,023 bytes
    // and counts above 4 read as 4. Every other byte, those after a text's
    // terminator included, stays as read and is saved as read until its
    // text is changed.
    void Parse(const std::string& bytes);
    const uint8_t* Bytes() const { return m_block; }
    // True after Parse when the block is not what was read (a file longer
    // than the block, a text without a terminator, a count above 4): saving
    // it drops some of the user's bytes.
    bool Repaired() const { return m_repaired; }
    void ClearRepaired() { m_repaired = false; }
    // The bytes of Reg_Client.ini as this process last read or wrote them.
    void SetFileBytes(const std::string& bytes) { m_fileBytes = bytes; m_fileKnown = true; }
    // True when the block is what this process last read from the file or
    // wrote to it: it holds no change of its own.
    bool MatchesFile() const;
    // The file as it is now, saved meanwhile by another client on the
    // folder: each camera's folder and each camera's list that this
    // process has not changed is taken from it, so a save keeps the other
    // client's changes. The file's bytes are then those last read.
    void TakeChangesSavedElsewhere(const std::string& current);

private:
    size_t PathOffset(int camera) const { return kText * static_cast<size_t>(camera); }
    size_t RefOffset(int camera, int k) const { return 4096 + 4097 * static_cast<size_t>(camera) + kText * static_cast<size_t>(k); }
    size_t CountOffset(int camera) const { return 4096 + 4097 * static_cast<size_t>(camera) + 4096; }
    std::string TextAt(size_t offset) const;
    void SetTextAt(size_t offset, const std::string& text);

    uint8_t m_block[kSize];
    bool m_repaired = false;
    std::string m_fileBytes;
    bool m_fileKnown = false;
};

// Loads Reg_Client.ini of the folder; firstRun is set when it did not exist,
// was empty or could not be read, and camera 1's path then comes from the
// registry.
// A missing file is created empty.
void LoadConfig(const std::string& programFolder, ClientConfig& config, bool& firstRun);
// Writes the 20,484 bytes; false when the file could not be written. What
// another client on the folder saved meanwhile is kept: the cameras this
// process did not change are taken from the file first, and a block
// without a change of its own is not written at all. The
// first time a repaired block is saved, the file as the user left it is
// kept beside it as Reg_Client.ini.bak.
bool SaveConfig(const std::string& programFolder, ClientConfig& config);
// Told after the configuration dialog when SaveConfig failed.
constexpr char kConfigurationNotSaved[] = "Reg_Client.ini cannot be written: the configuration is not saved.";
