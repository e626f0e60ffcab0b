#include "monitor_dialog.h"

#include <QLibrary>

#include <new>

#include "buttonmonitorpage.h"

namespace {

// The library's exported members, by their linker names (the plugin is built for this ABI).
const char* const kConstructor = "_ZN17ButtonMonitorPageC1EP7QWidget";
const char* const kInitStyle = "_ZN17ButtonMonitorPage9initStyleEv";

using Constructor = void (*)(ButtonMonitorPage*, QWidget*);
using InitStyle = void (*)(ButtonMonitorPage*);

}  // namespace

std::unique_ptr<QDialog> makeMonitorDialog() {
    // Shares the handle of the library that the application has loaded already.
    QLibrary plugin(QStringLiteral(LUMVARA_PENDANT_PLUGIN));
    const auto construct = reinterpret_cast<Constructor>(plugin.resolve(kConstructor));
    const auto initStyle = reinterpret_cast<InitStyle>(plugin.resolve(kInitStyle));
    if (!construct || !initStyle) {
        return nullptr;
    }
    // Released through the dialog's virtual destructor, which frees it with operator delete.
    auto* dialog = static_cast<ButtonMonitorPage*>(::operator new(sizeof(ButtonMonitorPage)));
    construct(dialog, nullptr);
    initStyle(dialog);
    return std::unique_ptr<QDialog>(dialog);
}
