#pragma once

#include <QComboBox>
#include <QLabel>

#include <functional>
#include <initializer_list>

class QSpinBox;

// The parts the editors' forms are built from: named as their members, so that style sheets and
// tests find them by object name.
namespace tlform {

QComboBox* makeCombo(QWidget* parent, const char* name);
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text = QString());

// The entry with exactly this text (case-sensitive), or -1.
int exactIndex(const QComboBox* combo, const QString& text);
// Selects the entry with exactly this text. A text the list lacks is added and selected: an
// editor opened on an existing line shows it, and rebuilds it, as it stands.
void selectOrAdd(QComboBox* combo, const QString& text);
// Appends the names the combo does not hold yet, in their order.
void addMissing(QComboBox* combo, const QStringList& names);
// Calls `changed` whenever the operator (or code) changes one of these inputs.
void onAnyChange(QObject* owner, std::initializer_list<QComboBox*> combos,
                 std::initializer_list<QSpinBox*> spinBoxes, const std::function<void()>& changed);
// What an editor can open of a program line.
enum class LineArguments { Unreadable, EmptyArgument, Read };
// The line's name and arguments, each in its place, quoted texts whole; blanks before the ';'
// and a trailing comment are read as the controller reads them, and `comment` gets the comment
// with the blanks before it, to be written back with the line. A line with an empty argument is
// not opened, and a warning says so: read without it, the arguments after it would land in the
// wrong fields.
LineArguments readLineArguments(const QString& line, QString& name, QStringList& arguments,
                                QString& comment);
// The call of a program line for the line splitter: without its trailing comment (returned with
// the blanks before it) and with blanks before the closing ';' taken out.
QString callOfLine(const QString& line, QString& comment);

}  // namespace tlform
