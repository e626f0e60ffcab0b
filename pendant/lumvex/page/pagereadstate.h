#pragma once
// Whether a configuration page holds the controller's values. A page that has not read them
// (the controller was not linked when it was shown, or an item was opened without it) must not
// save what it shows over them: its Save stays off, with the reason beside it, until a read
// succeeds. When the link comes back the page is asked to read again, unless the operator has
// unsaved edits; those are kept and marked as not yet compared with the controller's values.

#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QWidget;

class PageReadState : public QObject {
    Q_OBJECT

  public:
    // What a read left on the page.
    enum class Outcome {
        Loaded,    // the controller's values
        Kept,      // nothing read; the page shows what it showed before
        Replaced,  // nothing read, and the page now shows values that are not the controller's
    };

    // values: the page's current values, one element per part that is saved by itself (the
    // curve page saves each curve alone), as Save would send them.
    PageReadState(QWidget* page, std::function<QJsonArray()> values);

    // A Save button of the page; a hidden label beside it tells why it is off.
    void addSaveButton(QPushButton* save);
    // The page's own rules (operator level, main switch) on whether Save may be pressed; the
    // button is on only when they allow it and the page holds the controller's values.
    void setSaveWanted(QPushButton* save, bool wanted);

    void noteRead(Outcome outcome);
    // The controller confirmed the save of that part: what the page shows of it is stored.
    void noteSaved(int part = 0);

    bool hasRead() const { return read; }
    bool hasUncomparedEdits() const { return uncompared; }
    // The text beside Save while it is off for want of the controller's values.
    static QString notReadText();

  signals:
    // The link came back and the page holds no unsaved edits: it should read again.
    void rereadWanted();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void onLinkBack();
    bool hasEdits() const;
    void apply();

    struct SaveButton {
        QPointer<QPushButton> button;
        QPointer<QLabel> reason;
        bool wanted = true;
    };

    std::function<QJsonArray()> values;
    QJsonArray snapshot;
    bool snapshotTaken = false;
    bool read = false;
    bool uncompared = false;
    QHash<QPushButton*, SaveButton> saves;
};
