#include "frames/model/frametable.h"

#include <cstdio>

#include "platform/files.h"

namespace {

const char* KindKeyword(int kind) { return kind == FRAME_TREND ? "FRAME_TREND" : "FRAME_TABLE"; }

const char* RangeKeyword(int range) {
    switch (range) {
    case FRAME_CURRENT: return "FRAME_CURRENT";
    case FRAME_DAY: return "FRAME_DAY";
    case FRAME_LONG: return "FRAME_LONG";
    default: return "";
    }
}

// A value line: from the third character up to the first '>' at or after
// it (or the end of the line).
std::string Value(const std::string& line) {
    if (line.size() <= 2) return std::string();
    const size_t end = line.find('>', 2);
    return line.substr(2, end == std::string::npos ? std::string::npos : end - 2);
}

std::vector<std::string> ParameterLine(const std::string& line, size_t i) {
    std::vector<std::string> out;
    while (i < line.size()) {
        const size_t end = line.find('>', i);
        if (end == std::string::npos) {
            out.push_back(line.substr(i));
            break;
        }
        out.push_back(line.substr(i, end - i));
        i = end + 2;
    }
    return out;
}

// The lines of a text, without their line ends and without the blanks,
// tabs and CRs before them; trimmed is set when a line had any beyond the
// one CR of a CR LF.
std::vector<std::string> SplitLines(const std::string& text, bool& trimmed) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t end = line.find_last_not_of(" \t\r");
        const size_t keep = end == std::string::npos ? 0 : end + 1;
        if (keep < line.size()) {
            trimmed = true;
            line.resize(keep);
        }
        lines.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

bool IsHeader(const std::string& line) { return !line.empty() && line[0] == '['; }

bool IsBandEnd(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line.compare(first, std::string::npos, "<-->") == 0;
}

// A text with every line ended by LF alone and a line end after its last
// line: line ends carry no content.
std::string Unified(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out;
}

// A line feed inside a text would split its line in two.
std::string OneLine(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        if (c == '\n') c = ' ';
    }
    return out;
}

} // namespace

int FrameTable::Find(const std::string& name) const {
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

std::string FormatParameterLabel(const ParamCatalogue& catalogue, const std::string& reference) {
    const size_t blank = reference.find(' ');
    if (blank == std::string::npos) return std::string();
    const std::string progId = reference.substr(blank + 1);
    for (int i = 0; i < catalogue.count; ++i) {
        if (progId == catalogue.records[i].progId) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "N%d: %s", ParameterNumber(reference.c_str()) + 1, catalogue.records[i].label);
            return buf;
        }
    }
    return std::string();
}

std::string FramesText(const FrameTable& table) {
    std::string out;
    auto line = [&](const std::string& s) { out += s + "\r\n"; };
    for (size_t i = 0; i < table.records.size(); ++i) {
        const FrameRecord& r = table.records[i];
        line("[Frame " + std::to_string(i + 1) + "]");
        line(" <" + OneLine(r.name) + ">");
        line(std::string(" <") + KindKeyword(r.kind) + ">");
        line(std::string(" <") + RangeKeyword(r.timeRange) + ">");
        line(" <DVR>");
        auto params = [](const std::vector<std::string>& list) {
            std::string s;
            for (const std::string& p : list) s += "<" + OneLine(p) + ">";
            return s;
        };
        if (r.kind == FRAME_TREND) {
            for (int b = 0; b < r.bandCount && b < kMaxBands; ++b) line("   {" + params(r.bands[b].params) + "}");
            line(" <-->");
        } else {
            line(" {" + params(r.tableParams) + "}");
        }
    }
    return out;
}

void ParseFrames(const std::string& text, FrameTable& table) {
    table.records.clear();
    bool repaired = false;
    const std::vector<std::string> lines = SplitLines(text, repaired);
    size_t n = 0;
    if (n < lines.size()) ++n;  // the first header
    while (n < lines.size()) {
        if (n + 4 > lines.size()) {  // cut off inside the frame's header lines
            repaired = true;
            break;
        }
        FrameRecord r;
        r.name = Value(lines[n]);
        r.kind = Value(lines[n + 1]) == "FRAME_TREND" ? FRAME_TREND : FRAME_TABLE;
        const std::string range = Value(lines[n + 2]);
        if (range == "FRAME_CURRENT") r.timeRange = FRAME_CURRENT;
        else if (range == "FRAME_DAY") r.timeRange = FRAME_DAY;
        else if (range == "FRAME_LONG") r.timeRange = FRAME_LONG;
        r.source = Value(lines[n + 3]) == "DVR" ? FRAME_SOURCE_DVR : FRAME_SOURCE_OTHER;
        n += 4;
        if (r.kind == FRAME_TREND) {
            // The bands end at " <-->"; without it, at the next frame's
            // header, which is never read as a band.
            int b = 0;
            bool ended = false;
            for (; n < lines.size() && !IsHeader(lines[n]); ++n) {
                if (IsBandEnd(lines[n])) {
                    ended = true;
                    if (lines[n] != " <-->") repaired = true;
                    ++n;
                    break;
                }
                if (b < kMaxBands) r.bands[b++].params = ParameterLine(lines[n], 5);
                else repaired = true;
            }
            if (!ended) repaired = true;
            r.bandCount = b;
        } else if (n < lines.size() && !IsHeader(lines[n])) {
            r.tableParams = ParameterLine(lines[n], 3);
            ++n;
        } else {
            repaired = true;  // the table line is missing
        }
        if (table.Count() < kMaxFrames) table.records.push_back(std::move(r));
        else repaired = true;
        if (n < lines.size()) ++n;  // the next header
    }
    // Rewriting drops whatever of the text the table does not hold (a name
    // cut at '>', a keyword read as another or not written back, what
    // header lines said): such a text is kept as .bak like a repaired one.
    const std::string written = FramesText(table);
    if (!repaired && Unified(written) != Unified(text)) repaired = true;
    table.repaired = repaired;
    table.readText = repaired ? written : std::string();
}

void LoadFrames(const std::string& programFolder, FrameTable& table) {
    table.records.clear();
    table.fileText.clear();
    std::string text;
    if (!platform::ReadWholeFile(programFolder + "Frames.ini", text)) return;
    ParseFrames(text, table);
    table.fileText = text;
}

namespace {

// The text of one frame as the writer writes it, to compare frames by.
std::string FrameText(const FrameRecord& r) {
    FrameTable one;
    one.records.push_back(r);
    return FramesText(one);
}

// After a failed save: the frames of the table that the file as last read
// or written does not hold as they are, and the file's frames that the
// table no longer has.
void KeepUnsaved(FrameTable& table) {
    FrameTable file;
    ParseFrames(table.fileText, file);
    table.unsaved.clear();
    table.unsavedRemovals.clear();
    for (const FrameRecord& r : table.records) {
        const int at = file.Find(r.name);
        if (at < 0 || FrameText(file.records[static_cast<size_t>(at)]) != FrameText(r)) table.unsaved.push_back(r);
    }
    for (const FrameRecord& r : file.records)
        if (table.Find(r.name) < 0) table.unsavedRemovals.push_back(r);
}

} // namespace

bool ReloadFramesIfChanged(const std::string& programFolder, FrameTable& table) {
    std::string text;
    if (!platform::ReadWholeFile(programFolder + "Frames.ini", text) || text == table.fileText) return false;
    ParseFrames(text, table);
    table.fileText = text;
    // A frame removed here stays removed unless the other client changed it.
    for (const FrameRecord& r : table.unsavedRemovals) {
        const int at = table.Find(r.name);
        if (at >= 0 && FrameText(table.records[static_cast<size_t>(at)]) == FrameText(r))
            table.records.erase(table.records.begin() + at);
    }
    for (const FrameRecord& r : table.unsaved) {
        const int at = table.Find(r.name);
        if (at >= 0) table.records[static_cast<size_t>(at)] = r;
        else if (table.Count() < kMaxFrames) table.records.push_back(r);
    }
    return true;
}

bool SaveFrames(const std::string& programFolder, FrameTable& table) {
    const std::string path = programFolder + "Frames.ini";
    const std::string text = FramesText(table);
    if (table.repaired) {
        if (text == table.readText) return true;  // nothing changed since it was read
        if (platform::StatPath(path.c_str()).exists && !platform::CopyFileOverwrite(path.c_str(), (path + ".bak").c_str())) {
            KeepUnsaved(table);
            return false;
        }
    }
    if (!platform::WriteFileAtomic(path, text.data(), text.size())) {
        KeepUnsaved(table);
        return false;
    }
    table.repaired = false;
    table.readText.clear();
    table.fileText = text;
    table.unsaved.clear();
    table.unsavedRemovals.clear();
    return true;
}
