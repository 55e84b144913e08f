// The AVI file of the AVI writer: MPEG-4 Part 2 tagged "XVID", 25 frames
// per second, colour, through OpenCV's video writer.
#pragma once

#include <memory>
#include <string>

#include "video/aviplan.h"

class AviFile : public FrameSink {
public:
    AviFile();
    ~AviFile() override;  // completes the file

    // The frame size is width x height; false when the file cannot be
    // written (no such folder, no codec, a size without pixels).
    bool Open(const std::string& path, int width, int height);
    bool IsOpen() const;
    // The next frame: red and blue swapped to the writer's order; a
    // picture of another size is scaled to the frame size (linear
    // interpolation) in a buffer kept for the next frames.
    bool Write(const RgbPicture& picture) override;
    // Completes the file; it plays with the frames written so far.
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
