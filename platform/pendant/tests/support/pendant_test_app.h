#pragma once

#include <QApplication>

namespace pendant_test {

// The test program's one application object, made on first use. Test programs that link this
// support have it before their first test, with the application's log files in a temporary
// folder.
QApplication& application();

}  // namespace pendant_test
