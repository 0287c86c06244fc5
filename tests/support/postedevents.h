#pragma once

// Waits until every event posted to this thread before the call has been
// handled (a slot queued with QTimer::singleShot(0) or a queued connection,
// such as the main window's CD check after a change of the selection): a
// marker posted now is delivered after them. A nested event loop that such
// a slot runs (a bounded drive look, a modal window) has ended by the time
// this returns. False when the marker did not come within the bound.
bool waitForPostedEvents(int timeoutMs = 30000);
