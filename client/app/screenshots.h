// The demo's screenshot run: a list of steps, each of which waits, does
// something to the windows and saves a picture of the screen; after the
// last one the program ends without the close question.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/timer.h>

class MainWnd;

struct ScreenshotStep {
    int waitMs;                        // after the previous step
    // Before the picture; may be empty. An act that opens a modal dialog or
    // a popup menu returns when it closes: the next steps picture and close
    // it from inside its loop.
    std::function<void(MainWnd&)> act;
    std::string file;                  // the picture, in the run's folder; empty for none
    // When set, the step also waits (up to 10 s more) until this holds: a
    // menu or a window on the screen, on a machine slow to show it.
    std::function<bool(MainWnd&)> ready = nullptr;
};

// The steps of the demo, in order.
std::vector<ScreenshotStep> DemoScreenshotSteps();
// Live mode with every kind of window open, for a measurement of the
// program's load: the trend window on the frame "Cameras" and the table
// window on "Boiler house table", each opened from "View archive" with the
// pointer and put in live mode; the program ends `seconds` after they are
// open.
std::vector<ScreenshotStep> LiveWindowSteps(int seconds);

class ScreenshotRun : public wxTimer {
public:
    ScreenshotRun(MainWnd* wnd, std::string dir, std::vector<ScreenshotStep> steps);
    void Notify() override;

private:
    void Grab(const std::string& name);
    void Next();

    MainWnd* m_wnd;
    std::string m_dir;
    std::vector<ScreenshotStep> m_steps;
    size_t m_step = 0;
    int64_t m_waitingSince = 0;  // µs of the monotonic clock; 0 when not waiting
};
