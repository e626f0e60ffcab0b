/*
 * Turns a command description into an editor skeleton and line patterns, and converts between
 * program lines and named values. Reading goes through parseLine, which cuts the comment, splits
 * off the assignment, matches the statement, tokenizes the arguments and hands them to the fields.
 * Writing goes through buildLine, which checks each value it writes against its field. Optional
 * arguments can be left out, so the reader has to work out from kinds and counts which ones are
 * present. The builder keeps no state; the registry stores descriptions by name and passes them to
 * it.
 */
#include "venkit/tlcustomcommand.h"

#include <QRegularExpression>

#include <algorithm>

namespace venkit {

namespace {

// Relies on the numeric order of the enum: the values 3 to 8 count as point-like, so a kind
// inserted between RobTarget and Wobj would join them and be checked as a name with indices.
bool isPointLikeKind(TlCustomFieldKind kind) {
    const int code = static_cast<int>(kind);
    return code >= static_cast<int>(TlCustomFieldKind::RobTarget) &&
           code <= static_cast<int>(TlCustomFieldKind::Wobj);
}

// The pattern must bring its own ^ and $, because hasMatch is also true for a match in the middle
// of the text.
bool matchesWhole(const QRegularExpression& re, const QString& text) {
    return re.match(text).hasMatch();
}

// Line breaks and other control characters would split or end the program line.
bool hasLineControl(const QString& text) {
    // The two Unicode separators belong to their own categories, not to Other_Control, so they are
    // tested by value. A tab is allowed because it does not end a line.
    return std::any_of(text.begin(), text.end(), [](QChar ch) {
        return ch != QLatin1Char('\t') &&
               (ch.category() == QChar::Other_Control || ch == QChar::LineSeparator ||
                ch == QChar::ParagraphSeparator);
    });
}

// An assignment target as the line pattern reads it: identifier with up to three indices.
bool isAssignTarget(const QString& text) {
    // Accepts reg1, arr[2] and m[0][1][2]; refuses 1a, a.b and a fourth index.
    static const QRegularExpression target(
        QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_]*(?:\[\d+\]){0,3}$)"));
    return matchesWhole(target, text);
}

}  // namespace

// The limits min and max keep their defaults of 0 and 999; a field with other limits needs them
// set after construction.
TlCustomField::TlCustomField(const QString& name, TlCustomFieldKind kind, ArgRuleTypeAPI rule,
                             const QString& defaultValue)
    : name(name), kind(kind), rule(rule), defaultValue(defaultValue) {}

TlCustomField::TlCustomField(const QString& name, TlCustomFieldKind kind, ArgRuleTypeAPI rule)
    : TlCustomField(name, kind, rule, QString()) {}

bool TlCustomField::isDefaultArg() const {
    return rule == ArgRuleTypeAPI::Optional;
}

// Gives one token per field, in field order. A command Cmd with an Int n and a Speed s becomes
// Cmd($n#spn#0,999#true$,$s#cmb#SPEED#true$); where the comma inside the first token does not
// separate arguments.
QString TlCustomCommandBuilder::buildSkeleton(const TlCustomCommandSpec& description) {
    QStringList tokens;
    for (const TlCustomField& field : description.fields) {
        tokens << fieldSkeletonToken(field);
    }
    return description.name + QLatin1Char('(') + tokens.join(QLatin1Char(',')) +
           QStringLiteral(");");
}

// Builds a pattern for a complete line, including a trailing comment. Each field adds exactly one
// capture group, so the field at index i is group i + 1.
QString TlCustomCommandBuilder::buildPattern(const TlCustomCommandSpec& description) {
    if (description.fields.isEmpty()) {
        return QStringLiteral(R"(^\s*%1\s*\(\s*\)\s*;\s*(?://.*)?$)").arg(description.name);
    }
    // The groups in this prefix do not capture, so field numbering is the same with and without an
    // assignment.
    const QString assignPrefix =
        description.allowAssign
            ? QStringLiteral(R"((?:\s*(?:[A-Za-z_][A-Za-z0-9_]*(?:\[\d+\]){0,3})\s*=\s*)?)")
            : QString();
    QString segments;
    bool onlyOptionalsBefore = true;
    for (int i = 0; i < description.fields.size(); ++i) {
        const TlCustomField& field = description.fields.at(i);
        const bool first = i == 0;
        // Marks the first required field that has only optional ones before it; if those are all
        // left out, no comma precedes it. With optional a and required b and c, b may directly
        // follow the bracket, while c needs its comma.
        const bool afterOptionalsOnly = !first && !field.isDefaultArg() && onlyOptionalsBefore;
        segments += fieldPatternSegment(field, first, field.isDefaultArg(), afterOptionalsOnly);
        onlyOptionalsBefore = onlyOptionalsBefore && field.isDefaultArg();
    }
    // One pass, so that nothing substituted is read as a marker again.
    return QStringLiteral(R"(^%1%2\s*\(\s*%3\s*\)\s*;\s*(?://.*)?$)")
        .arg(assignPrefix, description.name, segments);
}

// Captures the whole argument text as one group and leaves splitting to tokenizeCallArguments. It
// has no room for a comment or an assignment, so parseLine removes both first.
QString TlCustomCommandBuilder::buildStatementPattern(const TlCustomCommandSpec& description) {
    if (description.fields.isEmpty()) {
        return QStringLiteral(R"(^%1\s*\(\s*\)\s*;\s*$)").arg(description.name);
    }
    return QStringLiteral(R"(^%1\s*\(\s*(.*)\s*\)\s*;\s*$)").arg(description.name);
}

// Returns an empty string when a required value is missing or a value or the assignment target is
// refused; nothing is written in part. With a required a = 5 and an optional b = 10 whose default
// is 10, the result is Cmd(5);
QString TlCustomCommandBuilder::buildLine(const TlCustomCommandSpec& description,
                                          const TlCustomCommandValues& values) {
    QStringList written;
    for (const TlCustomField& field : description.fields) {
        // A field with no entry in the hash yields an empty string and is handled like a blank
        // value.
        const QString value = values.values.value(field.name).trimmed();
        if (value.isEmpty()) {
            if (field.isDefaultArg()) {
                continue;
            }
            return QString();
        }
        // An optional value equal to its default is left out too. parseLine later reports it as
        // blank, so the caller has to treat blank as the default.
        if (field.isDefaultArg() && value == field.defaultValue) {
            continue;
        }
        if (!isWritableValue(value, field)) {
            return QString();
        }
        written << value;
    }
    if (!values.assignTarget.isEmpty() && !isAssignTarget(values.assignTarget)) {
        return QString();
    }
    const QString statement = description.name + QLatin1Char('(') +
                              written.join(QStringLiteral(", ")) + QStringLiteral(");");
    if (values.assignTarget.isEmpty()) {
        return statement;
    }
    return values.assignTarget + QStringLiteral(" = ") + statement;
}

// Example with an Int n and a Text t: r[1] = Cmd(5, "a,b"); // note gives the target r[1], n = 5
// and t = a,b without its quotes.
bool TlCustomCommandBuilder::parseLine(const TlCustomCommandSpec& description, const QString& line,
                                       TlCustomCommandValues& values) {
    // Old values go first, so none survive a failed parse; a failure can still leave the target or
    // some fields filled, so the result counts only when true is returned.
    values = TlCustomCommandValues();
    QString text = line;
    // The cut is made at the first double slash, even inside quotes, which is why isWritableValue
    // refuses that sequence in a text.
    const int comment = text.indexOf(QStringLiteral("//"));
    if (comment >= 0) {
        text.truncate(comment);
    }
    QString rest;
    splitAssignPrefix(text.trimmed(), description.allowAssign, values.assignTarget, rest);

    // The command name may differ in case from the description here, unlike in the registry's
    // lookup.
    const QRegularExpression statement(buildStatementPattern(description),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = statement.match(rest);
    if (!match.hasMatch()) {
        return false;
    }
    // A command without fields has no group 1; the captured text is then empty and yields no
    // tokens.
    const QStringList tokens = tokenizeCallArguments(match.captured(1));
    return resolvePositionalArgs(description.fields, tokens, values.values);
}

// Splits at commas outside quotes. Blank text gives no tokens rather than one empty token, so
// Cmd() fits a command whose fields are all optional.
QStringList TlCustomCommandBuilder::tokenizeCallArguments(const QString& text) {
    const QString trimmed = text.trimmed();
    QStringList tokens;
    if (trimmed.isEmpty()) {
        return tokens;
    }
    QString current;
    bool inQuotes = false;
    // A quote only flips the state and stays in the token; with an unclosed quote, the rest of the
    // text becomes one token.
    for (const QChar ch : trimmed) {
        if (ch == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            current += ch;
        } else if (ch == QLatin1Char(',') && !inQuotes) {
            tokens << normalizeArgumentToken(current);
            current.clear();
        } else {
            current += ch;
        }
    }
    // The last argument has no comma after it and is added here; "1," therefore gives two tokens,
    // the second one empty.
    tokens << normalizeArgumentToken(current);
    return tokens;
}

// Walks the fields once and gives each a token or a blank. With an optional Speed s and a required
// Int n, the single token 5 would fit s, but n would then get nothing, so s stays blank and n = 5.
bool TlCustomCommandBuilder::resolvePositionalArgs(const QList<TlCustomField>& fields,
                                                   const QStringList& tokens,
                                                   QHash<QString, QString>& values) {
    values.clear();
    int tokenIndex = 0;
    for (int fieldIndex = 0; fieldIndex < fields.size(); ++fieldIndex) {
        const TlCustomField& field = fields.at(fieldIndex);
        // Once the tokens run out, the remaining fields must all be optional; they are entered as
        // blank so that each has a key.
        if (tokenIndex >= tokens.size()) {
            if (!field.isDefaultArg()) {
                return false;
            }
            values.insert(field.name, QString());
            continue;
        }
        const QString& token = tokens.at(tokenIndex);
        if (!field.isDefaultArg()) {
            if (!tokenMatchesField(token, field)) {
                return false;
            }
            values.insert(field.name, token);
            // An optional field takes the token only if the fields after it can use up the others.
            // Otherwise it is skipped and the same token is offered to the next field.
            ++tokenIndex;
        } else if (tokenMatchesField(token, field) &&
                   canCompleteAssignment(fields, tokens, fieldIndex + 1, tokenIndex + 1)) {
            values.insert(field.name, token);
            ++tokenIndex;
        } else {
            values.insert(field.name, QString());
        }
    }
    // A leftover token means too many arguments or one that fits no field. An empty token fits
    // none, so Cmd(1,,2); is refused.
    return tokenIndex == tokens.size();
}

// TlInsSlotRegistry searches skeletons for markers such as #robtarget# and #cmb#SPEED; changing
// one here without changing it there would lose the slot.
QString TlCustomCommandBuilder::fieldSkeletonToken(const TlCustomField& field) {
    switch (field.kind) {
        case TlCustomFieldKind::Double:
            return QStringLiteral("$%1#dspn##true$").arg(field.name);
        case TlCustomFieldKind::Text:
            return QStringLiteral("$%1#edt##true$").arg(field.name);
        case TlCustomFieldKind::RobTarget:
            return QStringLiteral("$%1#robtarget##true$").arg(field.name);
        case TlCustomFieldKind::JointTarget:
            return QStringLiteral("$%1#jointtarget##true$").arg(field.name);
        case TlCustomFieldKind::Speed:
            return QStringLiteral("$%1#cmb#SPEED#true$").arg(field.name);
        case TlCustomFieldKind::Zone:
            return QStringLiteral("$%1#cmb#ZONE#true$").arg(field.name);
        case TlCustomFieldKind::Tool:
            return QStringLiteral("$%1#cmb#TOOL#true$").arg(field.name);
        case TlCustomFieldKind::Wobj:
            return QStringLiteral("$%1#cmb#WOBJ#true$").arg(field.name);
        case TlCustomFieldKind::OnOff:
            return QStringLiteral("$%1#cmb#On/Off#true$").arg(field.name);
        case TlCustomFieldKind::Int:
        // An unknown kind gets the Int token, the one form that carries the field's limits.
        default:
            return QStringLiteral("$%1#spn#%2,%3#true$")
                .arg(field.name, QString::number(field.min), QString::number(field.max));
    }
}

// The expression must contain no capturing group, or the group numbers of the fields after it in
// buildPattern would shift.
QString TlCustomCommandBuilder::fieldCaptureInner(const TlCustomField& field) {
    if (isPointLikeKind(field.kind)) {
        return QStringLiteral(R"([A-Za-z0-9_]+(?:\[\d+\]){0,3})");
    }
    switch (field.kind) {
        case TlCustomFieldKind::Double:
            return QStringLiteral(R"([+-]?\d+(?:\.\d+)?)");
        case TlCustomFieldKind::Text:
            // A quoted text may hold separators: the parser keeps it one argument.
            return QStringLiteral(R"re((?:"[^"]*"|[^,\)"]+?))re");
        case TlCustomFieldKind::OnOff:
            return QStringLiteral("[Oo]n|[Oo]ff");
        default:
            return QStringLiteral(R"(\d+)");
    }
}

// Adds the separators around the value expression. A required field captures the value alone,
// while the group of a later optional field also holds its comma, as in ", 5", so that both vanish
// together.
QString TlCustomCommandBuilder::fieldPatternSegment(const TlCustomField& field, bool first,
                                                    bool captureOptional, bool afterOptionalsOnly) {
    const QString inner = fieldCaptureInner(field);
    // The first field has no comma before it.
    if (first) {
        if (field.isDefaultArg() && captureOptional) {
            return QStringLiteral(R"((\s*%1)?)").arg(inner);
        }
        return QStringLiteral(R"(\s*(%1)\s*)").arg(inner);
    }
    if (field.isDefaultArg()) {
        // The comma must bind to every alternative of the value.
        const QString unit =
            inner.contains(QLatin1Char('|')) ? QStringLiteral("(?:%1)").arg(inner) : inner;
        return captureOptional ? QStringLiteral(R"((\s*,\s*%1)?)").arg(unit)
                               : QStringLiteral(R"((?:\s*,\s*%1)?)").arg(unit);
    }
    // Here the comma is optional as well, so that both Cmd(v1, 5) and Cmd(5) match when the
    // leading field is optional.
    return afterOptionalsOnly ? QStringLiteral(R"((?:\s*,\s*|\s*)(%1))").arg(inner)
                              : QStringLiteral(R"(\s*,\s*(%1))").arg(inner);
}

QString TlCustomCommandBuilder::normalizeArgumentToken(const QString& text) {
    const QString token = text.trimmed();
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (token.size() >= 2 && token.startsWith(QLatin1Char('"')) &&
        token.endsWith(QLatin1Char('"'))) {
        return token.mid(1, token.size() - 2);
    }
    return token;
}

// Decides by kind alone; min and max play no part. An Int is unsigned digits, so -5 fails, while a
// Double takes -5 and +1.50 but not .5.
bool TlCustomCommandBuilder::tokenMatchesField(const QString& text, const TlCustomField& field) {
    static const QRegularExpression intCheck(QStringLiteral(R"(^\d+$)"));
    static const QRegularExpression doubleCheck(QStringLiteral(R"(^[+-]?\d+(?:\.\d+)?$)"));
    static const QRegularExpression pointCheck(QStringLiteral(R"(^[A-Za-z0-9_]+(?:\[\d+\]){0,3}$)"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression onOffCheck(QStringLiteral("^(?i)(?:on|off)$"));

    const QString value = text.trimmed();
    if (value.isEmpty()) {
        return false;
    }
    if (isPointLikeKind(field.kind)) {
        return matchesWhole(pointCheck, value);
    }
    switch (field.kind) {
        case TlCustomFieldKind::Int:
            return matchesWhole(intCheck, value);
        case TlCustomFieldKind::Double:
            return matchesWhole(doubleCheck, value);
        case TlCustomFieldKind::OnOff:
            return matchesWhole(onOffCheck, value);
        // Text and unknown kinds accept whatever is not blank.
        default:
            return true;
    }
}

// A value must stay one argument: a text is plain, or one quoted string without inner quotes;
// every other kind must read back as its kind.
bool TlCustomCommandBuilder::isWritableValue(const QString& value, const TlCustomField& field) {
    if (field.kind != TlCustomFieldKind::Text) {
        return tokenMatchesField(value, field);
    }
    // Applies to quoted texts too, since quotes protect neither from a line break nor from the
    // comment cut in parseLine.
    if (hasLineControl(value) || value.contains(QStringLiteral("//"))) {
        return false;
    }
    // Quotes allow commas and brackets inside. They must already be in the value, because
    // buildLine adds none.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
        value.endsWith(QLatin1Char('"'))) {
        return !value.mid(1, value.size() - 2).contains(QLatin1Char('"'));
    }
    // Unquoted, these characters could be read as argument separators, call ends, indices or
    // quotes.
    static const QRegularExpression structural(QStringLiteral(R"([,;()\[\]{}"'])"));
    return !value.contains(structural);
}

// Looks ahead without storing anything: can the fields from fieldIndex on use exactly the tokens
// from tokenIndex on? For optional Speed a, optional Zone b and required Int c with tokens v1 and
// 7, a may take v1, because b can be skipped and c takes 7.
bool TlCustomCommandBuilder::canCompleteAssignment(const QList<TlCustomField>& fields,
                                                   const QStringList& tokens, int fieldIndex,
                                                   int tokenIndex) {
    for (; fieldIndex < fields.size(); ++fieldIndex) {
        const TlCustomField& field = fields.at(fieldIndex);
        if (tokenIndex >= tokens.size()) {
            if (!field.isDefaultArg()) {
                return false;
            }
            continue;
        }
        if (!field.isDefaultArg()) {
            if (!tokenMatchesField(tokens.at(tokenIndex), field)) {
                return false;
            }
            ++tokenIndex;
            continue;
        }
        // Both choices are tried for an optional field, taking the token first and then skipping
        // the field, since a kind match alone does not show which one leaves the rest solvable.
        const bool taken = tokenMatchesField(tokens.at(tokenIndex), field) &&
                           canCompleteAssignment(fields, tokens, fieldIndex + 1, tokenIndex + 1);
        return taken || canCompleteAssignment(fields, tokens, fieldIndex + 1, tokenIndex);
    }
    return tokenIndex >= tokens.size();
}

// Turns "x = Cmd(1);" into the target x and the rest "Cmd(1);". Without a prefix the target is
// empty and the rest is the trimmed line.
void TlCustomCommandBuilder::splitAssignPrefix(const QString& line, bool allowAssign,
                                               QString& target, QString& rest) {
    static const QRegularExpression assignPrefix(
        QStringLiteral(R"(^\s*([A-Za-z_][A-Za-z0-9_]*(?:\[\d+\]){0,3})\s*=\s*)"),
        QRegularExpression::CaseInsensitiveOption);
    rest = line.trimmed();
    target.clear();
    // A prefix that is not allowed stays in rest, where the statement pattern then fails on it.
    if (!allowAssign) {
        return;
    }
    const QRegularExpressionMatch match = assignPrefix.match(rest);
    if (match.hasMatch()) {
        target = match.captured(1).trimmed();
        rest = rest.mid(match.capturedEnd(0)).trimmed();
    }
}

TlCustomCommandRegistry& TlCustomCommandRegistry::instance() {
    static TlCustomCommandRegistry registry;
    return registry;
}

// A description without a name is ignored, and registering a name again replaces the earlier
// description.
void TlCustomCommandRegistry::registerSpec(const TlCustomCommandSpec& description) {
    if (description.name.isEmpty()) {
        return;
    }
    descriptions.insert(description.name, description);
}

bool TlCustomCommandRegistry::hasSpec(const QString& name) const {
    return descriptions.contains(name);
}

// An unknown name gives a default description with an empty name; hasSpec tells the two cases
// apart.
TlCustomCommandSpec TlCustomCommandRegistry::specOf(const QString& name) const {
    return descriptions.value(name);
}

// An unknown name returns the same empty string as refused values.
QString TlCustomCommandRegistry::buildLine(const QString& name,
                                           const TlCustomCommandValues& values) const {
    const auto it = descriptions.constFind(name);
    if (it == descriptions.constEnd()) {
        return QString();
    }
    return TlCustomCommandBuilder::buildLine(it.value(), values);
}

// For an unknown name values is left untouched, whereas the builder clears it before parsing.
bool TlCustomCommandRegistry::parseLine(const QString& name, const QString& line,
                                        TlCustomCommandValues& values) const {
    const auto it = descriptions.constFind(name);
    if (it == descriptions.constEnd()) {
        return false;
    }
    return TlCustomCommandBuilder::parseLine(it.value(), line, values);
}

}  // namespace venkit
