#pragma once

namespace korvale {

// The workers' trace labels of the main window, shown only while its trace
// box `CheckBox1` is ticked.
enum class TraceLine {
    PlayMonitor,  // `Label6`: the playback monitor's steps
    ManualCheck,  // `Label7`: the manual update check
};

}  // namespace korvale
