#pragma once
// Checks for local paths that come from settings, callers or the controller before the framework
// creates, deletes or hands them to another program.

#include <QString>

namespace venkit {

// The absolute path with its existing part canonical (symlinks resolved) and the missing rest
// appended; empty when the path is empty or has a ".." element.
QString resolvedPath(const QString& path);

// True when path lies strictly below folder, both taken through resolvedPath.
bool liesBelow(const QString& path, const QString& folder);

// A single plain file name: not empty, no separator, not "." or "..", no leading dot, no
// control character.
bool isPlainPathElement(const QString& name);

}  // namespace venkit
