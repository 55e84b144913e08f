// Reading the output of cdrecord's bus scan and session query, and
// quoting arguments for the command lines that run the tools. Private to
// the library (and compiled into its fuzz target).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ZorbUtils.h"

namespace ZorbUtils {
namespace cdtools {

// Longest line kept, terminator included.
enum { SCAN_LINE_SIZE = 1024, SESSION_LINE_SIZE = 512 };

enum class LineStatus { Line, TooLong, End, Error };

// Reads up to the next line feed (dropped) into buffer. A longer line
// than the buffer holds is read to its end and reported as TooLong; End
// means the input was exhausted before any character of a new line.
LineStatus ReadLine(std::FILE* in, char* buffer, size_t size);

// A line of "cdrecord -scanbus" output: "\t1,0,0\t  100) 'Vendor' 'Model' 'Rev' ...".
// True when it names a drive (a line with "CD" or "DVD" in it whose bus
// and device number, or LUN, are given).
bool ParseScanLine(const char* line, CCDDriveInfo& drive);

// Every drive of a scan output, in order; lines too long for the line
// buffer are skipped. False when the list could not grow.
bool ReadScanOutput(std::FILE* in, std::vector<CCDDriveInfo>& drives);

// The first line of "cdrecord -msinfo" output: "first,second". Returns
// CD_OK with both numbers or with empty set (nothing printed: a disc
// without sessions), CD_CHECK_FAILED when the line is not two numbers,
// CD_SESSION_READ_FAILED on a read error.
uint8_t ReadSessionOutput(std::FILE* in, bool& empty, int& first, int& second);

// One argument for CUtils::RunApplication's command line: it reaches the
// program unchanged whatever blanks, quotes or backslashes it holds.
std::string CommandLineArgument(const std::string& arg);
std::string JoinCommandLine(const std::vector<std::string>& args);

// One word for the POSIX shell, in single quotes.
std::string ShellWord(const std::string& word);

// A path given where a tool expects a file operand: one that begins with
// '-' gets "./" before it, so the tool cannot take it for an option.
std::string OperandPath(const char* path);

} // namespace cdtools
} // namespace ZorbUtils
