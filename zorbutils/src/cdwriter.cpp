// CCDDriveInfo and CCDWriter: data CDs written with cdrecord and mkisofs.
#include "ZorbUtils.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cdparse.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/safefile.h"

namespace ZorbUtils {

using namespace cdtools;

namespace {

void CopyText(char* target, size_t size, const char* text) {
    // Null gives an empty string; longer text is cut to size - 1 characters.
    std::snprintf(target, size, "%s", text ? text : "");
}

// "bus,device,lun", as cdrecord's dev= and mkisofs's -M take it.
std::string DriveAddress(const CCDDriveInfo& d) {
    char buf[32];
    // Example: bus 1, device 0, LUN 0 gives "1,0,0".
    std::snprintf(buf, sizeof buf, "%d,%d,%d", d.Bus(), d.DeviceNum(), d.LUN());
    return buf;
}

std::string DriveArgument(const CCDDriveInfo& d) { return "dev=" + DriveAddress(d); }

// Creates an empty work file of our own, so that the shell's
// redirection or a tool writes into it rather than through whatever was there.
bool CreateEmptyWorkFile(const char* path) {
    std::FILE* f = platform::CreatePrivateFile(path);
    // True only when the file was both created and closed without error.
    return f && std::fclose(f) == 0;
}

// Writes command (no line end) into a new script and runs it with the
// shell; true when it exited with 0.
bool RunScript(const char* script, const std::string& command) {
    std::FILE* f = platform::CreatePrivateFile(script);
    if (!f) return false;
    bool written = std::fwrite(command.data(), 1, command.size(), f) == command.size();
    // fclose runs even when the write failed, so the handle is always closed; either failure gives
    // false.
    written = std::fclose(f) == 0 && written;
    if (!written) return false;
    // The script path goes through JoinCommandLine, so a temporary folder with blanks stays one
    // argument to the shell.
    return CUtils::RunApplication(JoinCommandLine({"/bin/sh", script}).c_str(), nullptr);
}

} // namespace

// ------------------------------------------------------------ CCDDriveInfo --

CCDDriveInfo::CCDDriveInfo()
    : m_bus(UNKNOWN_NUMBER), m_deviceNum(UNKNOWN_NUMBER), m_lun(UNKNOWN_NUMBER), m_rewritable(false) {
    // All three texts start empty.
    m_manufacturer[0] = m_model[0] = m_version[0] = '\0';
}

CCDDriveInfo::CCDDriveInfo(uint8_t bus, uint8_t deviceNum, uint8_t lun, const char* manufacturer,
                           const char* model, const char* version, bool rewritable)
    : m_bus(bus), m_deviceNum(deviceNum), m_lun(lun), m_rewritable(rewritable) {
    // Each text is cut to its buffer, and null becomes "".
    CopyText(m_manufacturer, sizeof m_manufacturer, manufacturer);
    CopyText(m_model, sizeof m_model, model);
    CopyText(m_version, sizeof m_version, version);
}

// Plain values: copies are member by member, byte for byte.
CCDDriveInfo::CCDDriveInfo(const CCDDriveInfo& other) = default;
CCDDriveInfo& CCDDriveInfo::operator=(const CCDDriveInfo& other) = default;

const char* CCDDriveInfo::Manufacturer() const { return m_manufacturer; }
const char* CCDDriveInfo::Model() const { return m_model; }
const char* CCDDriveInfo::Version() const { return m_version; }
uint8_t CCDDriveInfo::Bus() const { return m_bus; }
uint8_t CCDDriveInfo::DeviceNum() const { return m_deviceNum; }
uint8_t CCDDriveInfo::LUN() const { return m_lun; }
bool CCDDriveInfo::CDRW() const { return m_rewritable; }

// --------------------------------------------------------------- CCDWriter --

CCDWriter::CCDWriter() { Init(nullptr); }

CCDWriter::CCDWriter(const char* toolDirectory) { Init(toolDirectory); }

CCDWriter::~CCDWriter() { FreeDrives(); }

// Shared by both constructors; the drive list must be zeroed before ScanBus fills it.
void CCDWriter::Init(const char* toolDirectory) {
    m_driveCount = 0;
    m_drives = nullptr;
    // A temporary folder too long for the buffer stays empty, and then no
    // work file can be named (rather than landing in the current folder).
    std::string temp = platform::TempDirectory();
    // Strictly less than the buffer size, so the terminator fits too.
    if (temp.size() < sizeof m_tempDirectory)
        CopyText(m_tempDirectory, sizeof m_tempDirectory, temp.c_str());
    else
        m_tempDirectory[0] = '\0';
    std::memset(m_toolDirectory, 0, sizeof m_toolDirectory);
    CVString::AddLastSlashToPath(toolDirectory, m_toolDirectory, sizeof m_toolDirectory);
    // Drives are listed once, here; if any step fails the writer simply has no drives.
    ScanBus();
}

// Resetting the pointer and count lets the destructor run safely after a partial ScanBus.
void CCDWriter::FreeDrives() {
    for (unsigned int i = 0; i < m_driveCount; ++i) delete m_drives[i];
    delete[] m_drives;
    m_drives = nullptr;
    m_driveCount = 0;
}

unsigned int CCDWriter::CDDrivesCount() const { return m_driveCount; }

const CCDDriveInfo& CCDWriter::CDDriveInfoByIndex(unsigned int index) const {
    // An index out of range gives m_emptyDrive, a default-built drive, and never an error.
    return index < m_driveCount ? *m_drives[index] : m_emptyDrive;
}

// "<temp folder><stem><pid>-<address>.<extension>": the writer's address
// keeps writers of one process apart, the process id keeps processes apart.
bool CCDWriter::WorkFileName(const char* stem, const char* extension, char* buffer, size_t size) const {
    // Without a temporary folder no work file is named, so every tool run that needs one fails.
    if (!m_tempDirectory[0]) return false;
    // The id is zero-padded to twice the pointer size, so 16 hex digits on a 64-bit build.
    int n = std::snprintf(buffer, size, "%s%s%d-%0*llx.%s", m_tempDirectory, stem, platform::ProcessId(),
                          static_cast<int>(sizeof(void*) * 2),
                          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)), extension);
    // A name cut by the buffer counts as failure, so a shortened path is never used.
    return n > 0 && static_cast<size_t>(n) < size;
}

void CCDWriter::ScanBus() {
    char script[MAX_PATH_LENGTH], result[MAX_PATH_LENGTH];
    if (!WorkFileName("scanbus", "sh", script, sizeof script) ||
        !WorkFileName("scanbus", "nfo", result, sizeof result))
        return;
    // The command runs through the shell, so the tool path and the output path are single-quoted;
    // the redirection writes into the file made just before.
    const std::string command =
        ShellWord(std::string(m_toolDirectory) + "cdrecord") + " -scanbus >" + ShellWord(result);
    std::vector<CCDDriveInfo> found;
    bool listed = false;
    // The output is read only when the script exited with 0.
    if (CreateEmptyWorkFile(result) && RunScript(script, command)) {
        if (std::FILE* in = std::fopen(result, "r")) {
            listed = ReadScanOutput(in, found);
            std::fclose(in);
        }
    }
    // Both work files are removed whatever happened above.
    platform::RemoveFile(script);
    platform::RemoveFile(result);
    if (!listed || found.empty()) return;

    // The count grows only after each copy is stored, so FreeDrives deletes only filled slots if a
    // later copy fails.
    m_drives = new (std::nothrow) CCDDriveInfo*[found.size()];
    if (!m_drives) return;
    for (const CCDDriveInfo& d : found) {
        CCDDriveInfo* copy = new (std::nothrow) CCDDriveInfo(d);
        if (!copy) {
            FreeDrives();
            return;
        }
        m_drives[m_driveCount++] = copy;
    }
}

namespace {

// Runs one tool of the tool folder with its arguments; true on exit code 0.
bool RunTool(const char* toolDirectory, const char* tool, std::vector<std::string> args) {
    // The tool's full path becomes the first argument, quoted like the rest.
    args.insert(args.begin(), std::string(toolDirectory) + tool);
    return CUtils::RunApplication(JoinCommandLine(args).c_str(), nullptr);
}

} // namespace

uint8_t CCDWriter::OpenCDTray(unsigned int index) {
    if (index >= m_driveCount) return CD_BAD_ARGUMENT;
    // Example: drive 1,0,0 runs cdrecord dev=1,0,0 -eject.
    return RunTool(m_toolDirectory, "cdrecord", {DriveArgument(*m_drives[index]), "-eject"}) ? CD_OK
                                                                                            : CD_TRAY_FAILED;
}

uint8_t CCDWriter::CloseCDTray(unsigned int index) {
    if (index >= m_driveCount) return CD_BAD_ARGUMENT;
    return RunTool(m_toolDirectory, "cdrecord", {DriveArgument(*m_drives[index]), "-load"}) ? CD_OK
                                                                                           : CD_TRAY_FAILED;
}

uint8_t CCDWriter::CheckCD(unsigned int index) {
    if (index >= m_driveCount) return CD_BAD_ARGUMENT;
    return RunTool(m_toolDirectory, "cdrecord", {DriveArgument(*m_drives[index]), "-toc"}) ? CD_OK
                                                                                          : CD_CHECK_FAILED;
}

uint8_t CCDWriter::EraseCD(unsigned int index, unsigned int flags) {
    // Only rewritable drives can be erased.
    if (index >= m_driveCount || !m_drives[index]->CDRW()) return CD_BAD_ARGUMENT;
    std::vector<std::string> args{DriveArgument(*m_drives[index])};
    // Append and multisession writes eject after the blank, as WriteCD does after writing.
    if (flags & (WRITE_APPEND | WRITE_MULTI)) args.push_back("-eject");
    args.push_back("blank=fast");
    return RunTool(m_toolDirectory, "cdrecord", args) ? CD_OK : CD_ERASE_FAILED;
}

uint8_t CCDWriter::MakeISOImage(const char* image, const char* label, const char* source) {
    // Image and source are required; the label is optional.
    if (!image || !*image || !source || !*source) return CD_BAD_ARGUMENT;
    std::vector<std::string> args{"-J", "-r"};
    if (label && *label) args.insert(args.end(), {"-V", label});
    args.insert(args.end(), {"-o", image, OperandPath(source)});
    return RunTool(m_toolDirectory, "mkisofs", args) ? CD_OK : CD_IMAGE_FAILED;
}

// empty, first and second are written only when the result file could be opened.
uint8_t CCDWriter::QueryLastSession(const CCDDriveInfo& drive, bool& empty, int& first, int& second) {
    char script[MAX_PATH_LENGTH], result[MAX_PATH_LENGTH];
    if (!WorkFileName("lastsession", "sh", script, sizeof script) ||
        !WorkFileName("lastsession", "nfo", result, sizeof result))
        return CD_CHECK_FAILED;
    const std::string command = ShellWord(std::string(m_toolDirectory) + "cdrecord") + " -msinfo " +
                                DriveArgument(drive) + " >" + ShellWord(result);
    uint8_t code;
    if (!CreateEmptyWorkFile(result) || !RunScript(script, command)) {
        code = CD_CHECK_FAILED;
    } else if (std::FILE* in = std::fopen(result, "r")) {
        code = ReadSessionOutput(in, empty, first, second);
        std::fclose(in);
    } else {
        // A result file that cannot be opened gets its own code, apart from a failed run.
        code = CD_SESSION_OPEN_FAILED;
    }
    platform::RemoveFile(script);
    platform::RemoveFile(result);
    return code;
}

uint8_t CCDWriter::WriteCD(const char* label, const char* source, unsigned int index, unsigned int flags) {
    if (!source || !*source || index >= m_driveCount) return CD_BAD_ARGUMENT;
    const CCDDriveInfo& drive = *m_drives[index];
    if (!drive.CDRW()) return CD_BAD_ARGUMENT;

    // WRITE_BLANK overrides WRITE_APPEND, and the disc is then written from scratch.
    bool append = (flags & WRITE_APPEND) && !(flags & WRITE_BLANK);
    int first = 0, second = 0;
    if (append) {
        bool empty = false;
        uint8_t code = QueryLastSession(drive, empty, first, second);
        if (code != CD_OK) return code;
        if (empty) append = false;  // a disc without sessions is written as a new one
    }

    // The image file is created here, private, and mkisofs writes into it.
    char image[MAX_PATH_LENGTH];
    if (!WorkFileName("isoimage", "iso", image, sizeof image)) return CD_IMAGE_FAILED;
    // The work file may exist even though creating it failed, so it is removed here.
    if (!CreateEmptyWorkFile(image)) {
        platform::RemoveFile(image);
        return CD_IMAGE_FAILED;
    }
    std::vector<std::string> isoArgs{"-J", "-r"};
    if (label && *label) isoArgs.insert(isoArgs.end(), {"-V", label});
    // Appending makes mkisofs build on the last session: -C "first,second" from QueryLastSession
    // and -M with the drive address, e.g. "0,11702" and "1,0,0".
    if (append)
        isoArgs.insert(isoArgs.end(), {"-C", std::to_string(first) + "," + std::to_string(second), "-M",
                                       DriveAddress(drive)});
    isoArgs.insert(isoArgs.end(), {"-o", image, OperandPath(source)});

    uint8_t code = CD_OK;
    // Steps stop at the first failure, and each step has its own code.
    if (!RunTool(m_toolDirectory, "mkisofs", isoArgs)) {
        code = CD_IMAGE_FAILED;
    } else if (!append && !RunTool(m_toolDirectory, "cdrecord", {DriveArgument(drive), "blank=fast"})) {
        code = CD_ERASE_FAILED;
    } else {
        std::vector<std::string> writeArgs{DriveArgument(drive)};
        // Append and multisession writes eject when done.
        if (flags & (WRITE_APPEND | WRITE_MULTI)) writeArgs.push_back("-eject");
        writeArgs.insert(writeArgs.end(), {"driveropts=burnproof", "gracetime=0"});
        if (flags & WRITE_MULTI) writeArgs.push_back("-multi");
        writeArgs.push_back(OperandPath(image));
        if (!RunTool(m_toolDirectory, "cdrecord", writeArgs)) code = CD_WRITE_FAILED;
    }
    // The image is removed on every path once it has been created.
    platform::RemoveFile(image);
    return code;
}

} // namespace ZorbUtils
