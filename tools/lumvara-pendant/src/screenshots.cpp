/*
 * Drives the live window by clicking its own navigation and buttons, and saves what each click
 * brings up. The steps run in a fixed order (window, pages, monitor dialog, instruction editors)
 * and share one Shots object, which builds the file names, appends each written path to the
 * caller's list and keeps the reason of a failed write. The first failed write ends the whole run,
 * while a page, dialog or editor that is not there is passed over and counts as success. It shows
 * widgets and runs the event loop itself, so it belongs on the GUI thread.
 */
#include "screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QWidget>

#include <memory>

#include "monitor_dialog.h"
#include "tarnel/basecontentwidget.h"
#include "tarnel/tlmanager.h"

namespace {

// Lets the pages lay themselves out and read their data (a few passes of the event loop).
void settle() {
    // The 300 ms run out in full even when nothing is pending, so timers and replies that come in
    // meanwhile are handled too. The 50 ms only bound a single pass.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// "WeldSettingPage" or "addInsertWidget LsMoveL" as "weld-setting-page", "ls-move-l": names
// made of object names and keys, the same whatever the language of the texts.
QString plainName(const QString& text) {
    QString name = text;
    // Has to come before toLower(), which wipes out the capitals it looks for: "LsMoveL" becomes
    // "Ls-Move-L" and then "ls-move-l". Capitals in a row stay together, so "IOPage" ends as
    // "iopage".
    name.replace(QRegularExpression(QStringLiteral("([a-z0-9])([A-Z])")),
                 QStringLiteral("\\1-\\2"));
    name = name.toLower();
    // A whole run of other characters becomes one hyphen: "tableWidget_2" ends as
    // "table-widget-2". Hyphens left at either end are removed after this.
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    name.remove(QRegularExpression(QStringLiteral("^-+|-+$")));
    return name;
}

// Keeps a reference to the caller's list, which must outlive it.
class Shots {
  public:
    Shots(const QString& directory, const QString& language, QStringList& written)
        : m_directory(directory), m_language(language), m_written(written) {}

    // <prefix>-<plain name>-<language>.png
    bool save(const QPixmap& image, const QString& prefix, const QString& name) {
        // "WeldParameterPage" with the prefix "page-03" and the language "en" gives
        // "page-03-weld-parameter-page-en.png". Only the name is made plain; prefix and language
        // go in as they are.
        const QString file =
            QStringLiteral("%1-%2-%3.png").arg(prefix, plainName(name), m_language);
        const QString path = m_directory.filePath(file);
        if (!image.save(path, "PNG")) {
            m_error = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
        m_written.append(path);
        return true;
    }
    const QString& error() const { return m_error; }

  private:
    QDir m_directory;
    QString m_language;
    QStringList& m_written;
    QString m_error;
};

// The weld data page's process data editor, one shot per tab, and its matching-table editor;
// the page is left on its lists.
bool weldDataEditors(QWidget& window, QWidget& page, const QString& prefix, Shots& shots) {
    auto* lists = page.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    auto* tabs = page.findChild<QTabWidget*>(QStringLiteral("tabWidget_config"));
    auto* detailed = page.findChild<QAbstractButton*>(QStringLiteral("pushButton_Config"));
    auto* back = page.findChild<QAbstractButton*>(QStringLiteral("pushButton_back"));
    // A page without these four widgets has no editors to show, which is no failure: the run goes
    // on.
    if (!lists || !tabs || !detailed || !back) {
        return true;
    }
    // The table that belongs to each tab of the lists, by the same index.
    const char* const tables[] = {"tableWidget", "tableWidget_2"};
    for (int list = 0; list < 2; ++list) {
        lists->setCurrentIndex(list);
        // The first list is the page's own shot.
        if (list > 0) {
            settle();
            if (!shots.save(
                    window.grab(), prefix,
                    page.objectName() + QLatin1Char(' ') + lists->widget(list)->objectName())) {
                return false;
            }
        }
        // The first row is made current before the click, so that the editor opens with a row
        // chosen. In an empty table this chooses nothing.
        if (auto* table = page.findChild<QTableWidget*>(QString::fromLatin1(tables[list]))) {
            table->setCurrentCell(0, 0);
        }
        detailed->click();
        // The first list walks through all the editor's tabs and names each shot after its tab;
        // the second takes one round, named "page_chart".
        for (int tab = 0; tab < (list == 0 ? tabs->count() : 1); ++tab) {
            tabs->setCurrentIndex(tab);
            settle();
            const QString name =
                page.objectName() + QLatin1Char(' ') +
                (list == 0 ? tabs->widget(tab)->objectName() : QStringLiteral("page_chart"));
            if (!shots.save(window.grab(), prefix, name)) {
                return false;
            }
        }
        tabs->setCurrentIndex(0);
        back->click();
    }
    lists->setCurrentIndex(0);
    return true;
}

// The number in a file name is the button's position, not a count of shots: the third button gives
// "page-03", also when an earlier one led to no page.
bool pages(QWidget& window, Shots& shots) {
    QWidget* main = window.findChild<QWidget*>(QStringLiteral("LaserWeldPage"));
    QWidget* navigation = main ? main->findChild<QWidget*>(QStringLiteral("wgtNav")) : nullptr;
    auto* stack =
        main ? main->findChild<QStackedWidget*>(QStringLiteral("stackedWidget")) : nullptr;
    if (!navigation || !stack) {
        return true;
    }
    const QList<QToolButton*> buttons = navigation->findChildren<QToolButton*>();
    for (int i = 0; i < buttons.size(); ++i) {
        buttons[i]->click();
        settle();
        QWidget* page = stack->currentWidget();
        if (!page) {
            continue;
        }
        const QString prefix = QStringLiteral("page-%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        if (!shots.save(window.grab(), prefix, page->objectName())) {
            return false;
        }
        // Comes after the page's own shot, which stands for the first list that weldDataEditors()
        // does not save again.
        if (page->objectName() == QLatin1String("WeldParameterPage") &&
            !weldDataEditors(window, *page, prefix, shots)) {
            return false;
        }
    }
    return true;
}

bool monitor(Shots& shots) {
    std::unique_ptr<QDialog> dialog = makeMonitorDialog();
    if (!dialog) {
        return true;
    }
    dialog->show();
    settle();
    return shots.save(dialog->grab(), QStringLiteral("dialog"), dialog->objectName());
}

// Walks the recorded registrations in their order. Operation and key together tell editors apart,
// so one key can give both an insert and a property shot.
bool editors(const QSize& size, Shots& shots) {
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
        // Noted before the factory is asked, so a key that yields no editor is not tried a second
        // time.
        shown.insert(call.op + call.key);
        const auto factory =
            insert ? registry->insertWidget(call.key) : registry->propertyWidget(call.key);
        // Made without a parent: the editor is a window of its own, and this pointer alone deletes
        // it at the end of the round.
        std::unique_ptr<QWidget> editor(factory ? factory(nullptr) : nullptr);
        if (!editor) {
            continue;
        }
        editor->resize(size);
        editor->show();
        settle();
        const QString kind = insert ? QStringLiteral("insert ") : QStringLiteral("property ");
        // Counted up only for an editor that was made, so these numbers have no gaps.
        const QString prefix = QStringLiteral("editor-%1").arg(++index, 2, 10, QLatin1Char('0'));
        if (!shots.save(editor->grab(), prefix, kind + call.key)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool takeScreenshots(QWidget& window, const QString& directory, const QString& language,
                     QStringList& written, QString& error) {
    if (!QDir().mkpath(directory)) {
        error = QStringLiteral("cannot make %1").arg(directory);
        return false;
    }
    Shots shots(directory, language, written);
    settle();
    // Stops at the first step that fails; `written` then still lists the files saved before it.
    const bool done = shots.save(window.grab(), QStringLiteral("main"), QStringLiteral("window")) &&
                      pages(window, shots) && monitor(shots) && editors(QSize(800, 520), shots);
    // Each false in the chain goes back to a failed save(), so error() has a reason to give.
    if (!done) {
        error = shots.error();
    }
    return done;
}
