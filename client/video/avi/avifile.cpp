/*
 * Writes the AVI writer's video through OpenCV into a temporary file beside the chosen path, and
 * moves it over the path only once the finished file proves whole. Open checks the place, creates
 * the temporary file and opens the writer on it. Write converts or scales each picture into the
 * Impl's buffers. Close and Discard both go through Finish, which releases the writer, checks the
 * RIFF structure with AviFileIsWhole, and then renames or removes the temporary file.
 */
#include "video/avi/avifile.h"

#include <cstdio>
#include <cstring>

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "data/stationfiles.h"
#include "platform/platform.h"

RgbPicture FramePicture(const RgbPicture& picture, uint16_t status) {
    return status == 0 ? RgbPicture{} : picture;
}

// The station folders are checked first. StatPath follows links, so a link to a regular file
// counts as Existing. When nothing is found through the path but LstatPath still finds an entry,
// that entry is a link to nothing and is refused.
OutputPlace CheckOutputPlace(const std::string& path, const std::vector<std::string>& stationFolders) {
    if (InStationFolder(path, stationFolders)) return OutputPlace::Refused;
    const platform::PathInfo at = platform::StatPath(path.c_str());
    if (at.exists) return at.isRegular ? OutputPlace::Existing : OutputPlace::Refused;
    return platform::LstatPath(path.c_str()).exists ? OutputPlace::Refused : OutputPlace::New;
}

namespace {

// RIFF sizes are little-endian, so the first byte is the lowest.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The chunks of one RIFF list from start to end, each checked to lie
// inside it; sets the flags of the ones the first RIFF must hold.
bool WalkList(const platform::PositionedFile& f, uint64_t start, uint64_t end, bool& headers, bool& movi, bool& index) {
    for (uint64_t pos = start; pos < end;) {
        uint8_t h[12];
        if (end - pos < 8 || f.ReadAt(pos, h, 8) != 8) return false;
        const uint64_t size = Le32(h + 4);
        if (pos + 8 + size > end) return false;  // a chunk past its list: cut short
        // Chunk data is padded to an even length: a 5-byte chunk at pos takes 8 + 5 + 1 = 14
        // bytes, so the next chunk begins at pos + 14.
        const uint64_t next = pos + 8 + size + (size & 1);
        if (std::memcmp(h, "LIST", 4) == 0) {
            // A LIST chunk's first four data bytes name its kind. Only the top level of the list
            // is walked; lists inside it are not opened.
            if (size < 4 || f.ReadAt(pos + 8, h + 8, 4) != 4) return false;
            if (std::memcmp(h + 8, "hdrl", 4) == 0) headers = true;
            if (std::memcmp(h + 8, "movi", 4) == 0) movi = true;
        } else if (std::memcmp(h, "idx1", 4) == 0) {
            index = true;
        }
        pos = next;
    }
    return true;
}

} // namespace

bool AviFileIsWhole(const std::string& path) {
    platform::PositionedFile f;
    if (!f.OpenRead(path)) return false;
    const long long length = f.Size();
    if (length < 12) return false;
    const uint64_t size = static_cast<uint64_t>(length);
    bool headers = false, movi = false, index = false;
    uint64_t pos = 0;
    // Each pass checks one RIFF chunk. The first must be typed "AVI " and any later one "AVIX".
    // Each ends at its own size, and only the first is walked for its headers, frames and index.
    for (int riff = 0; pos < size; ++riff) {
        uint8_t h[12];
        if (size - pos < 12 || f.ReadAt(pos, h, 12) != 12 || std::memcmp(h, "RIFF", 4) != 0) return false;
        if (std::memcmp(h + 8, riff == 0 ? "AVI " : "AVIX", 4) != 0) return false;
        const uint64_t end = pos + 8 + Le32(h + 4);
        // A size below 4 cannot hold the form type just read, and an end past the file length
        // means the file was cut short.
        if (end > size || Le32(h + 4) < 4) return false;
        if (riff == 0 && !WalkList(f, pos + 12, end, headers, movi, index)) return false;
        pos = end;
    }
    // The chunks must reach exactly the file length, with no tail after the last RIFF, and all
    // three parts must have been seen.
    return pos == size && headers && movi && index;
}

struct AviFile::Impl {
    cv::VideoWriter writer;
    cv::Size size;
    cv::Mat scaled;  // a picture of another size, at the frame size
    cv::Mat frame;   // the frame in the writer's channel order
    std::string path, temp;
};

AviFile::AviFile() : m_impl(std::make_unique<Impl>()) {}

// Destroying an open file keeps it, just as Close does.
AviFile::~AviFile() { Close(); }

bool AviFile::Open(const std::string& path, int width, int height) {
    // Any file still open is finished and kept before the new one starts.
    Close();
    if (width <= 0 || height <= 0) return false;
    // Opening a FIFO for writing would wait for a reader for ever.
    if (path.empty() || CheckOutputPlace(path) == OutputPlace::Refused) return false;
    std::string temp;
    // The temporary file is created empty and closed at once. The writer then opens it by that
    // name and picks the container from its .avi ending.
    std::FILE* created = platform::CreateFileBeside(path, temp, ".avi");  // the writer goes by the ending
    if (!created) return false;
    std::fclose(created);
    m_impl->size = cv::Size(width, height);
    // An exception from the writer is swallowed, and isOpened below decides the result. On failure
    // the empty temporary file is removed.
    try {
        m_impl->writer.open(temp, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('X', 'V', 'I', 'D'), kAviFps,
                            m_impl->size, true);
    } catch (const cv::Exception&) {
    }
    if (!m_impl->writer.isOpened()) {
        platform::RemoveFile(temp.c_str());
        return false;
    }
    m_impl->path = path;
    m_impl->temp = temp;
    return true;
}

bool AviFile::IsOpen() const { return m_impl->writer.isOpened(); }

bool AviFile::Write(const RgbPicture& p) {
    if (!IsOpen() || !p.Ok()) return false;
    // The matrix wraps the picture's pixels without copying them, and only reads them.
    const cv::Mat rgb(p.height, p.width, CV_8UC3, const_cast<uint8_t*>(p.data));
    if (rgb.size() == m_impl->size) {
        cv::cvtColor(rgb, m_impl->frame, cv::COLOR_RGB2BGR);
    } else {
        cv::resize(rgb, m_impl->scaled, m_impl->size, 0, 0, cv::INTER_LINEAR);
        cv::cvtColor(m_impl->scaled, m_impl->frame, cv::COLOR_RGB2BGR);
    }
    m_impl->writer.write(m_impl->frame);
    // Returns true once the frame has been handed to the writer.
    return true;
}

bool AviFile::Close() { return Finish(true); }

void AviFile::Discard() { Finish(false); }

bool AviFile::Finish(bool keep) {
    // The buffers are freed first, so on a closed file Finish only frees them and returns false.
    m_impl->scaled.release();
    m_impl->frame.release();
    if (!m_impl->writer.isOpened()) return false;
    // The writer reports no write errors: what it left is checked instead.
    m_impl->writer.release();
    // The rename is tried only when the file is kept and whole. In every other case the temporary
    // file is removed and the path stays as it was.
    const bool whole = keep && AviFileIsWhole(m_impl->temp) && platform::RenameOver(m_impl->temp, m_impl->path);
    if (!whole) platform::RemoveFile(m_impl->temp.c_str());
    m_impl->path.clear();
    m_impl->temp.clear();
    return whole;
}
