#pragma once

#include "tools/cdplayer/audiosink.h"

// The sink of the desktop's sound server (makePulseSink, declared with the
// interface) and the figures it plays by, for its tests and benchmark.
namespace cdplayer::pulsesink {

// What the server keeps queued for the stream: the cushion a slow disc read
// may take before the sound breaks off. Pause and seek do not wait for it:
// they cork or flush the stream in the server, heard at once.
constexpr int kTargetBufferMs = 400;
// How much room the server frees before it asks for more data: the player's
// writes wake about this often.
constexpr int kRequestMs = 100;
// How long open() waits for the server to take the connection, and then the
// stream, before it gives up.
constexpr int kConnectTimeoutMs = 5000;
// How long pause, flush and the position's update wait for the server's answer.
constexpr int kAnswerTimeoutMs = 3000;
// How long a playing stream may take no data before write() or drain() says
// the server stopped answering (a held or suspended stream waits on).
constexpr int kStallTimeoutMs = 10000;

} // namespace cdplayer::pulsesink
