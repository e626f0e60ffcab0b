#include "screenshots.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QToolButton>
#include <QWidget>

#include <memory>

#include "tarnel/basecontentwidget.h"
#include "tarnel/tlmanager.h"

namespace {

// Lets the pages lay themselves out and read their data (a few passes of the event loop).
void settle() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

QString fileName(const QString& prefix, int index, const QString& text) {
    QString name = text.toLower();
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    name.remove(QRegularExpression(QStringLiteral("^-+|-+$")));
    return QStringLiteral("%1-%2-%3.png")
        .arg(prefix)
        .arg(index, 2, 10, QLatin1Char('0'))
        .arg(name.isEmpty() ? QStringLiteral("page") : name);
}

bool save(const QPixmap& image, const QDir& directory, const QString& name, QStringList& written,
          QString& error) {
    const QString path = directory.filePath(name);
    if (!image.save(path, "PNG")) {
        error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    written.append(path);
    return true;
}

bool editors(const QDir& directory, const QSize& size, QStringList& written, QString& error) {
    tarnel::TlManager* registry = tarnel::TlManager::getTlManager();
    int index = 0;
    QSet<QString> shown;
    for (const tarnel::TlManager::Call& call : registry->calls()) {
        const bool insert = call.op == QLatin1String("addInsertWidget");
        // An editor registered again replaces the earlier one: shown once.
        if ((!insert && call.op != QLatin1String("addPropertyWidget")) ||
            shown.contains(call.op + call.key)) {
            continue;
        }
        shown.insert(call.op + call.key);
        const auto factory =
            insert ? registry->insertWidget(call.key) : registry->propertyWidget(call.key);
        std::unique_ptr<QWidget> editor(factory ? factory(nullptr) : nullptr);
        if (!editor) {
            continue;
        }
        editor->resize(size);
        editor->show();
        settle();
        const QString kind = insert ? QStringLiteral("insert-") : QStringLiteral("property-");
        if (!save(editor->grab(), directory,
                  fileName(QStringLiteral("editor"), ++index, kind + call.key), written, error)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool takeScreenshots(QWidget& window, const QString& directory, QStringList& written,
                     QString& error) {
    const QDir target(directory);
    if (!QDir().mkpath(directory)) {
        error = QStringLiteral("cannot make %1").arg(directory);
        return false;
    }
    settle();
    if (!save(window.grab(), target, QStringLiteral("main.png"), written, error)) {
        return false;
    }
    QWidget* navigation = window.findChild<QWidget*>(QStringLiteral("wgtNav"));
    const QList<QToolButton*> pages =
        navigation ? navigation->findChildren<QToolButton*>() : QList<QToolButton*>();
    for (int i = 0; i < pages.size(); ++i) {
        pages[i]->click();
        settle();
        if (!save(window.grab(), target, fileName(QStringLiteral("page"), i + 1, pages[i]->text()),
                  written, error)) {
            return false;
        }
    }
    return editors(target, QSize(800, 520), written, error);
}
