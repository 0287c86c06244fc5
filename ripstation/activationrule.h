#pragma once

// When the main window's activation sweeps the temporary folder: when the
// window is first shown, and each time another window of the program (About,
// CD error, encoding window) goes and leaves the main window active. Moving
// between this program and other programs does not count, and neither do
// message boxes: closing one is not a window of the program going.
class ActivationRule
{
public:
    // Which window of the program now has the focus.
    enum class Focus {
        MainWindow,
        OtherWindow,  // About, CD error, encoding window
        MessageBox,
        OtherProgram, // none of ours
    };

    // The main window is shown; true the first time only.
    bool shown();
    // The program's focus window changed; true when the sweep runs.
    bool focusChanged(Focus now);

private:
    bool m_shown = false;
    // The last window of ours that had the focus, message boxes aside.
    Focus m_lastOfOurs = Focus::OtherProgram;
};
