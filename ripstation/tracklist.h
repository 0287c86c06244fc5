#pragma once

// The main window's track list always holds this many entries; entry k,
// counted from 0, stands for CD track k + 1. It is also the largest number
// of tracks, and so of temporary WAV files, one job can have.
inline constexpr int kTrackListEntries = 30;
