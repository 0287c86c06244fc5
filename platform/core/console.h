#pragma once

// Launching a program or a command file in a console window of its own, and
// learning when that run has ended. (Being built.)
