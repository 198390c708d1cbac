// The per-user socket of running editors: a second start finds the first one's window through
// it (FindWindowW), raises it (SetForegroundWindow) and hands it requests such as writing its
// screen to a picture. One line of UTF-8 goes each way.
#pragma once

#include <functional>
#include <string>

namespace user {

// The socket's path: $GARBWISE_INSTANCE_SOCKET, else $XDG_RUNTIME_DIR/garbwise-instance, else
// /tmp/garbwise-UID/instance (a folder only the user may enter).
std::string InstanceSocketPath();

// Starts answering other starts of this user. The handler gets each request line and answers
// one line ("ok", "error MESSAGE", "yes", "no"). False when the socket cannot be made.
bool ListenForOtherStarts(std::function<std::string(const std::string& request)> handler);
void StopListening();

// Sends one request to the running editor and waits for its answer (up to timeoutMs). False
// when no editor answers.
bool AskRunningEditor(const std::string& request, std::string* answer, int timeoutMs = 5000);

} // namespace user
