/*
 * Resolves local paths against the real directory tree, so that a folder check compares true
 * locations rather than spellings. An empty result from resolvedPath means refusal, and liesBelow
 * answers false when either side is refused.
 */
#include "venkit/localpath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace venkit {

QString resolvedPath(const QString& path) {
    if (path.isEmpty() ||
        QDir::fromNativeSeparators(path).split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
        return QString();
    }
    QString existing = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    QStringList missing;
    // A dangling symlink ends the walk; its canonical path is empty and refuses the path.
    while (!QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink()) {
        // Prepending keeps the order: if only /data exists, /data/a/b.txt leaves existing at /data
        // and missing as a, b.txt.
        missing.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty() || missing.isEmpty()) {
        return canonical;
    }
    return QDir::cleanPath(canonical + QLatin1Char('/') + missing.join(QLatin1Char('/')));
}

bool liesBelow(const QString& path, const QString& folder) {
    const QString root = resolvedPath(folder);
    const QString resolved = resolvedPath(path);
    if (root.isEmpty() || resolved.isEmpty()) {
        return false;
    }
    // The closing slash makes the comparison stop at a whole element: /data/ab is not below
    // /data/a. The root folder "/" already ends in one.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return resolved.startsWith(prefix) && resolved.size() > prefix.size();
}

bool isPlainPathElement(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\'))) {
        return false;
    }
    // Control, format and separator characters could break or disguise a line that shows the name.
    return std::none_of(name.begin(), name.end(), [](QChar ch) {
        return ch.category() == QChar::Other_Control || ch.category() == QChar::Other_Format ||
               ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator;
    });
}

}  // namespace venkit
