#pragma once

#include <QApplication>

namespace pendant_test {

// The test program's one application object, made on first use. Test programs that link this
// support have it before their first test.
QApplication& application();

}  // namespace pendant_test
