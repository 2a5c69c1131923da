// The page-host process of this process: started on first use, its control connection, the
// socket its web processes call the bridge on, and its end.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "page_channel.h"

namespace pagehost {

// The control connection of the running page host, starting it when none runs; nullptr when
// it cannot be started.
pagechan::Peer* control();
// True while the page host that control() returned runs.
bool running();
pid_t processId();
// Ends the page host and its web processes.
void shutdown();

// Where the next page host keeps its pages' website data; nullptr or empty: nowhere (the data
// lasts as long as the page host).
void setDataFolder(const char* folder);

// Requests and events of the web processes (after their greeting), and events of the page
// host (run from the main loop, never inside a call), and the page host's end.
void setWebRequestHandler(pagechan::Peer::RequestHandler handler);
const pagechan::Peer::RequestHandler& webRequestHandler();
void setWebEventHandler(pagechan::Peer::EventHandler handler);
void setEventHandler(std::function<void(const cJSON*)> handler);
// Sees each event of the page host as it arrives, before it waits for the main loop: inside a
// read or a call, so it only notes in the event what holds at its arrival.
void setEventArrivedHandler(std::function<void(cJSON*)> handler);
void setEndedHandler(std::function<void()> handler);
// Told of a closed connection of a web process just before it is deleted (soon after it closed,
// when no call or read of a connection is on the stack).
void setWebClosedHandler(std::function<void(pagechan::Peer&)> handler);
// The closed connections of the running page host's web processes still held.
size_t closedWebConnections();
// The open connections of the running page host's web processes that greeted with the token:
// one for each web process that has started up.
size_t greetedWebConnections();
// The socket the running page host's web processes connect to, and the token they greet
// with; empty when none runs.
std::string webSocketPath();
std::string webToken();

}  // namespace pagehost
