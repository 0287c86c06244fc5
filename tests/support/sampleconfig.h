#pragma once

#include "settings/config.h"

// The configuration the tests' jobs run on, as setup saves it: cdda.exe in
// c:\cdda, l3enc.exe in c:\l3enc, the MP3 files into c:\mp3, the CD in d:,
// stereo at 128,000 bits per second with CRC, the IDE driver, no jitter
// correction, SCSI device 0 (CDDA picks). A test changes what it is about.
ConfigRecord sampleConfig();
