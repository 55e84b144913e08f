// The AVI file of the AVI writer: MPEG-4 Part 2 tagged "XVID", 25 frames
// per second, colour, through OpenCV's video writer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "video/model/aviplan.h"

// The picture an instant gives the video: none when the sample has no
// picture or only an expired one (status word 0: the newest picture is too
// old for the instant, as in a recording pause), so that no frame stands
// for a time without a picture.
RgbPicture FramePicture(const RgbPicture& picture, uint16_t status);

// What stands at a path chosen for a file to write.
enum class OutputPlace {
    New,       // nothing
    Existing,  // a regular file, which the new file replaces
    Refused,   // something else (a FIFO, a folder, a device, a link to
               // nothing), or a place in one of the station's database
               // folders: never opened, never replaced
};
// stationFolders: the cameras' database folders, whose recordings a file
// written there could replace.
OutputPlace CheckOutputPlace(const std::string& path, const std::vector<std::string>& stationFolders = {});

// True when the file at path is a whole AVI: its RIFF chunks, as their
// headers give them, cover the file exactly (a file cut short by a full
// disk does not), and the first is an AVI holding its headers, its frames
// and its index.
bool AviFileIsWhole(const std::string& path);

class AviFile : public FrameSink {
public:
    AviFile();
    ~AviFile() override;  // completes the file, as Close

    // The frame size is width x height; false when the file cannot be
    // written (no such folder, no codec, a size without pixels, a path where
    // something other than a regular file stands). The frames go to a new
    // file beside the path until Close.
    bool Open(const std::string& path, int width, int height);
    bool IsOpen() const;
    // The next frame: red and blue swapped to the writer's order; a
    // picture of another size is scaled to the frame size (linear
    // interpolation) in a buffer kept for the next frames.
    bool Write(const RgbPicture& picture) override;
    // Completes the file with the frames written so far and puts it at the
    // path. False when it could not be written whole (a full disk): then
    // nothing of it is left and whatever stood at the path stays.
    bool Close();
    // Ends the file without putting it at the path: nothing of it is left
    // and whatever stood at the path stays.
    void Discard();

private:
    // Ends the writer; the file is put at the path when keep and whole.
    bool Finish(bool keep);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
