/*
 * Gives the instruction editors their common form parts and their common way of reading a program
 * line. readLineArguments() lets callOfLine() split off the comment, takes the call apart, makes
 * quoted texts whole and only then looks for empty arguments. The combo helpers compare names
 * through exactIndex(), so entries that differ only in letter case stay separate.
 */
#include "tl/tlformparts.h"

#include <QRegularExpression>
#include <QSpinBox>

#include "tl/tllaserweldlog.h"
#include "tl/tllaserwelduilt.h"

namespace tlform {

QComboBox* makeCombo(QWidget* parent, const char* name) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(false);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return combo;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

int exactIndex(const QComboBox* combo, const QString& text) {
    return combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void selectOrAdd(QComboBox* combo, const QString& text) {
    // An empty text leaves the current selection as it is and adds no blank entry.
    if (text.isEmpty()) {
        return;
    }
    int index = exactIndex(combo, text);
    if (index < 0) {
        combo->addItem(text);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

void addMissing(QComboBox* combo, const QStringList& names) {
    for (const QString& name : names) {
        // Checked against the growing combo, so a name that occurs twice in the list is added
        // once.
        if (exactIndex(combo, name) < 0) {
            combo->addItem(name);
        }
    }
}

// Each connection holds its own copy of the callback and ends with the owner. Selecting the
// current index or setting the current value again sends no signal and so makes no call.
void onAnyChange(QObject* owner, std::initializer_list<QComboBox*> combos,
                 std::initializer_list<QSpinBox*> spinBoxes, const std::function<void()>& changed) {
    for (QComboBox* combo : combos) {
        QObject::connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), owner,
                         [changed](int) { changed(); });
    }
    for (QSpinBox* box : spinBoxes) {
        QObject::connect(box, QOverload<int>::of(&QSpinBox::valueChanged), owner,
                         [changed](int) { changed(); });
    }
}

QString callOfLine(const QString& line, QString& comment) {
    // Turns an ending such as ") ;  " into ");". The pattern is tied to the end of the line, so
    // the same signs inside a quoted text stay.
    static const QRegularExpression closing(QStringLiteral(R"(\)\s*;\s*$)"));
    QString code;
    comment = lumva::util::splitTrailingComment(line, code);
    return code.replace(closing, QStringLiteral(");"));
}

LineArguments readLineArguments(const QString& line, QString& name, QStringList& arguments,
                                QString& comment) {
    // The caller's comment is replaced only after the call could be split; an unreadable line
    // leaves it as it was.
    QString lineComment;
    const QString call = callOfLine(line, lineComment);
    if (!lumva::util::extractFunctionAndArguments(call, name, arguments)) {
        return LineArguments::Unreadable;
    }
    comment = lineComment;
    // Comes before the check for empty arguments, so that a piece of a quoted text is not taken
    // for one.
    arguments = lumva::util::rejoinQuotedTexts(arguments);
    if (!arguments.contains(QString())) {
        return LineArguments::Read;
    }
    lumva::log::warning() << "LASER::"
                          << "FillWith"
                          << " Empty parameter, line not opened! params:"
                          << QStringLiteral("(%1)").arg(arguments.join(QStringLiteral(", ")));
    return LineArguments::EmptyArgument;
}

}  // namespace tlform
