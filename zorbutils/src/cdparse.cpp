// Reading cdrecord's output and quoting the tools' arguments.
#include "cdparse.h"

#include <climits>
#include <cstring>
#include <new>

namespace ZorbUtils {
namespace cdtools {
namespace {

// The leading decimal number of a field, when it begins with a digit and
// fits in 8 bits.
bool SmallNumber(const char* field, uint8_t& value) {
    // Only a field that begins with a digit counts, so a leading blank or ')' gives false; digits
    // are read up to the first non-digit, so "100) " yields 100. On false, value is left as it
    // was.
    if (!(*field >= '0' && *field <= '9')) return false;
    unsigned int v = 0;
    for (const char* p = field; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + static_cast<unsigned int>(*p - '0');
        // Rejecting as soon as the running value passes 255 keeps v small, so a long run of digits
        // cannot overflow; "256" fails when v reaches 256.
        if (v > 255) return false;
    }
    value = static_cast<uint8_t>(v);
    return true;
}

// A whole field that is a decimal number from 0 to INT_MAX, blanks around
// it allowed.
bool SessionNumber(const char* field, int& value) {
    const char* p = field;
    while (*p == ' ' || *p == '\t') ++p;
    if (!(*p >= '0' && *p <= '9')) return false;
    // A long long holds at most INT_MAX * 10 + 9 before the check below, so the accumulation
    // cannot overflow.
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > INT_MAX) return false;
    }
    while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
    // Anything left after the number and trailing blanks rejects the field, so "12x" and "1 2"
    // both fail.
    if (*p) return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

// The rest of a long line is still consumed, so the next call starts on the following line; the
// buffer keeps at most size - 1 characters.
LineStatus ReadLine(std::FILE* in, char* buffer, size_t size) {
    size_t n = 0;
    bool any = false, tooLong = false;
    for (;;) {
        int c = std::getc(in);
        if (c == EOF) {
            if (std::ferror(in)) return LineStatus::Error;
            // A last line without a line feed is still returned as a Line; End only comes when
            // nothing was read.
            if (!any) return LineStatus::End;
            break;
        }
        any = true;
        if (c == '\n') break;
        if (n + 1 < size)
            buffer[n++] = static_cast<char>(c);
        else
            tooLong = true;
    }
    // With size 0 nothing is written, and the status can still be Line or TooLong.
    if (size) buffer[n] = '\0';
    return tooLong ? LineStatus::TooLong : LineStatus::Line;
}

bool ParseScanLine(const char* line, CCDDriveInfo& drive) {
    // A quick test on the whole line before splitting it into fields.
    if (!std::strstr(line, "CD") && !std::strstr(line, "DVD")) return false;
    char** fields = nullptr;
    unsigned int count = 0;
    if (!CVString::FindSubstrings(line, "\t,'", &fields, &count, false)) {
        CVString::FreeSubstrings(fields, count);
        return false;
    }
    uint8_t bus = CCDDriveInfo::UNKNOWN_NUMBER, device = CCDDriveInfo::UNKNOWN_NUMBER,
            lun = CCDDriveInfo::UNKNOWN_NUMBER;
    // Fields past count, or not numeric, leave their number at UNKNOWN_NUMBER, and texts past
    // count are "".
    const bool busFound = count > 0 && SmallNumber(fields[0], bus);
    const bool deviceFound = count > 1 && SmallNumber(fields[1], device);
    const bool lunFound = count > 2 && SmallNumber(fields[2], lun);
    const char* vendor = count > 4 ? fields[4] : "";
    const char* model = count > 6 ? fields[6] : "";
    const char* version = count > 8 ? fields[8] : "";
    // "W" also covers "RW"; "RAM" drives write as well.
    const bool rewritable = std::strchr(line, 'W') || std::strstr(line, "RAM");
    // A LUN alone is enough, while a bus needs its device number too; drive is left unchanged when
    // this is false.
    const bool found = (busFound && deviceFound) || lunFound;
    if (found) drive = CCDDriveInfo(bus, device, lun, vendor, model, version, rewritable);
    CVString::FreeSubstrings(fields, count);
    return found;
}

bool ReadScanOutput(std::FILE* in, std::vector<CCDDriveInfo>& drives) {
    char line[SCAN_LINE_SIZE];
    for (;;) {
        LineStatus status = ReadLine(in, line, sizeof line);
        // A read error ends the list like end of input: drives found so far are kept and true is
        // returned.
        if (status == LineStatus::End || status == LineStatus::Error) return true;
        if (status == LineStatus::TooLong) continue;
        CCDDriveInfo drive;
        if (!ParseScanLine(line, drive)) continue;
        // push_back reports a failed allocation by throwing, so it is caught here and turned into
        // false.
        try {
            drives.push_back(drive);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
}

uint8_t ReadSessionOutput(std::FILE* in, bool& empty, int& first, int& second) {
    // Reset first, so a stale true is never seen; first and second are meaningful only with CD_OK
    // and empty false.
    empty = false;
    char line[SESSION_LINE_SIZE];
    switch (ReadLine(in, line, sizeof line)) {
    case LineStatus::Error:
        return CCDWriter::CD_SESSION_READ_FAILED;
    case LineStatus::End:
        empty = true;
        return CCDWriter::CD_OK;
    case LineStatus::TooLong:
        return CCDWriter::CD_CHECK_FAILED;
    case LineStatus::Line:
        break;
    }
    // Trailing carriage return and blanks are cut, so a CRLF line or a blank line counts as empty.
    size_t n = std::strlen(line);
    while (n && (line[n - 1] == '\r' || line[n - 1] == ' ' || line[n - 1] == '\t')) line[--n] = '\0';
    if (n == 0) {
        empty = true;
        return CCDWriter::CD_OK;
    }
    char** fields = nullptr;
    unsigned int count = 0;
    // Exactly two fields are needed: "0,11702" gives first 0 and second 11702, while "1,2,3" or
    // "12" give CD_CHECK_FAILED.
    bool ok = CVString::FindSubstrings(line, ",", &fields, &count, false) && count == 2 &&
              SessionNumber(fields[0], first) && SessionNumber(fields[1], second);
    CVString::FreeSubstrings(fields, count);
    return ok ? CCDWriter::CD_OK : CCDWriter::CD_CHECK_FAILED;
}

std::string CommandLineArgument(const std::string& arg) {
    // An empty argument is still quoted, as "", so it survives as its own argument.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    // Inside double quotes only a quote needs a backslash. A backslash
    // right before the closing quote would escape it, so trailing
    // backslashes follow the closing quote, where they are plain.
    size_t end = arg.size();
    while (end > 0 && arg[end - 1] == '\\') --end;
    std::string out = "\"";
    for (size_t i = 0; i < end; ++i) {
        if (arg[i] == '"') out += '\\';
        out += arg[i];
    }
    out += '"';
    out.append(arg, end, std::string::npos);
    return out;
}

std::string JoinCommandLine(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) {
        // Arguments are joined with single spaces, each quoted only if it needs it.
        if (!line.empty()) line += ' ';
        line += CommandLineArgument(a);
    }
    return line;
}

std::string ShellWord(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        // A quote closes the quoted text, is escaped, and reopens it: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

std::string OperandPath(const char* path) {
    // A null path gives ""; "-x" becomes "./-x".
    std::string p = path ? path : "";
    if (!p.empty() && p[0] == '-') p.insert(0, "./");
    return p;
}

} // namespace cdtools
} // namespace ZorbUtils
