#pragma once
// `lumvara-sim serve ENDPOINT`: the simulated controller as a service for the pendant.
//
// Protocol: one JSON object per line (UTF-8, "\n"-terminated, at most 1 MiB) each way.
//   request  {"id": ID, "op": OP, ...}          ID: a number or a text, echoed in the reply
//   reply    {"id": ID, "ok": true, "result": R}
//            {"id": ID|null, "ok": false, "error": TEXT}
//   event    {"event": NAME, ...}               no "id"; sent to every client that has
//                                               had a reply
// Ops:
//   "state"                         R: {"robot", "io": {"signal_detail", "signal_value"},
//                                      "registers", "project"}
//   "call"    "name", "payload"     a service ("Lumvara.<service>") or SDK command by its full
//                                   name; R: its reply, as `lumvara-sim call` prints it
//   "plugin"  "args": [{GROUP: {COMMAND: VALUE, ...}}, ...]
//                                   the pendant's plugin command; R: {"data": [{GROUP:
//                                   {COMMAND: REPLY}}, ...]}
//   "get"     "key"                 R: the controller data object `key` (error: none)
//   "watch"   "key", "on"           "data" events for `key` to this client: on (true) or off
//   "request" "command", "value"    "io_signal.get_signal_value" R: {"signal_value": {..}};
//                                   "io_signal.set_signal_value" with {"signal_value": {..}}
//   "robot"   "robot": {"power", "mode", "level"}
//                                   changes the simulated robot; a "robot" event follows
//   "run"     "program"[, "points"][, "virtual"]
//                                   starts a weld program; R: {"started": true}; "virtual"
//                                   switches virtual welding on for that run only (not
//                                   stored), with "data" events to the status's watchers
//   "stop"                          stops the running program
// Events: "robot" {"robot"}; "data" {"key", "value"}; "io" / "step" / "log" / "action"
// (as the --json timeline) and "run" {"state": "started"|"ended", "summary"} for a run.
// A bad message gets an error reply and is logged on stderr; it never ends the server.

#include "controller.h"
#include "options.h"
#include "timeline.h"

namespace lumvara_sim {

// Serves until SIGINT or SIGTERM; the exit status.
int serve(const Options& options, Controller& controller, Timeline& timeline);

}  // namespace lumvara_sim
