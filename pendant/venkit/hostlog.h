#pragma once
// The framework's own log lines: one application logger per line, into "./log/venkit" with the
// base name "log".

#include <QDateTime>
#include <QString>

#include "kemra/qflog.h"

namespace venkit {
namespace hostlog {

// "[<level>|<time>]", the tag that starts every line.
inline QString tag(const char* level) {
    const QString stamp = QDateTime::currentDateTime().toString("MM/dd hh:mm:ss.zzz");
    return QString("[%1|%2]").arg(QString::fromLatin1(level), stamp);
}

inline kemra::QFLog line(const char* colour, const char* level) {
    return kemra::QFLog(QString::fromLatin1(colour), tag(level), QString(),
                        QString("./log/%1").arg("venkit"), "log");
}

inline kemra::QFLog s() {
    return line("\33[35m", "S");
}
inline kemra::QFLog i() {
    return line("\33[36m", "I");
}
inline kemra::QFLog e() {
    return line("\33[31m", "E");
}

}  // namespace hostlog
}  // namespace venkit
