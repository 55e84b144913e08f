/*
 * Writes the AVI writer's frames straight to the chosen path through OpenCV's video writer. Each
 * RGB picture is converted to the writer's channel order, and pictures of another size are scaled,
 * in buffers kept in Impl until Close.
 */
#include "video/avifile.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

struct AviFile::Impl {
    cv::VideoWriter writer;
    cv::Size size;
    cv::Mat scaled;  // a picture of another size, at the frame size
    cv::Mat frame;   // the frame in the writer's channel order
};

AviFile::AviFile() : m_impl(std::make_unique<Impl>()) {}

AviFile::~AviFile() { Close(); }

bool AviFile::Open(const std::string& path, int width, int height) {
    // A file still open is completed before the new one begins.
    Close();
    if (width <= 0 || height <= 0) return false;
    m_impl->size = cv::Size(width, height);
    try {
        m_impl->writer.open(path, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('X', 'V', 'I', 'D'), kAviFps,
                            m_impl->size, true);
    } catch (const cv::Exception&) {
        // A writer that throws counts as not opened.
        return false;
    }
    return m_impl->writer.isOpened();
}

bool AviFile::IsOpen() const { return m_impl->writer.isOpened(); }

bool AviFile::Write(const RgbPicture& p) {
    if (!IsOpen() || !p.Ok()) return false;
    const cv::Mat rgb(p.height, p.width, CV_8UC3, const_cast<uint8_t*>(p.data));
    if (rgb.size() == m_impl->size) {
        cv::cvtColor(rgb, m_impl->frame, cv::COLOR_RGB2BGR);
    } else {
        cv::resize(rgb, m_impl->scaled, m_impl->size, 0, 0, cv::INTER_LINEAR);
        cv::cvtColor(m_impl->scaled, m_impl->frame, cv::COLOR_RGB2BGR);
    }
    m_impl->writer.write(m_impl->frame);
    return true;
}

void AviFile::Close() {
    // Releasing the writer completes the file; the buffers are freed even when nothing was open.
    if (m_impl->writer.isOpened()) m_impl->writer.release();
    m_impl->scaled.release();
    m_impl->frame.release();
}
