#pragma once

#include <QString>

// The CD check the track list runs on each change of its selection: is there
// an audio CD in the configured drive? It reads the settings files and the
// drive, and knows no widget; the main window carries out the outcome.

struct CdCheckOutcome
{
    enum Kind {
        Switched,  // line 2 of ripstemp.cfg is 1: CD checking is switched off
        NotSetUp,  // there is no ripstatn.cfg
        AudioCd,   // the drive shows audio tracks: the selection stands
        NoAudioCd, // nothing matched: the CD error window opens
        Fault,     // a settings file could not be read as far as needed
    };
    Kind kind = NoAudioCd;
    QString fault = {}; // Fault: the message, naming the file and the line
};

// Reads line 2 of ripstemp.cfg, then lines 1 to 4 of ripstatn.cfg, then
// looks for the tracks, stopping at the first step that decides. The look
// at the drive runs off the calling thread and is waited for at most
// platform::kDriveLookBound, with the caller's events processed but its
// user input held back (platform/disc/boundedlook.h): a drive that has not
// answered by then holds no audio CD.
CdCheckOutcome checkForAudioCd();
