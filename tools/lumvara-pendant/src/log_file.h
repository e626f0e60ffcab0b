#pragma once
// Where lumvara-pendant's log lines go: the plugin's and the framework's console lines, Qt's
// own messages and the simulated controller's log all go to one file, so that the terminal
// stays readable. LUMVARA_LOG_FILE names it, as for lumvara-sim; otherwise it lies in the
// working folder.

#include <QString>

QString logFilePath(const QString& workDir);

// From now on every Qt message of this process is appended to `path` (colours removed); a
// fatal one also goes to stderr. False, with messages left on stderr, when the file cannot be
// opened.
bool sendLogLinesTo(const QString& path);
